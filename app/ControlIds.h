#pragma once
// Dialog-control identifiers of the main form's windows, stable so that UI
// automation and the end-to-end tests can find each control.
namespace unit1 {
enum ControlId : int {
    idPageControl1 = 1001,
    idTabSheet1,
    idTabSheet2,
    idTabSheet3,
    idPanel1,
    idbStart,
    idbStop,
    idPanel3,
    idEdit1,
    idMemo1,
    idcBaud,
    idLabel5,
    idcPort,
    idLabel6,
    idLabel1,
    idLabel2,
    idLabel3,
    idLabel7,
    idcAlarm,
    idLabel8,
    idLabel9,
    idcUnits,
    idLabel10,
    idLineStatus,
    idLabel11,
    idcOffset,
    idLabel12,
    idLabel13,
    idcRecord,
};
}  // namespace unit1
