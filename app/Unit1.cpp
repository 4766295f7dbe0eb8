// The main form's stored layout: controls, texts, places and tab order.
#include "app/Unit1.h"

#include "app/ControlIds.h"

namespace unit1 {

// Builds the main form in its constructor: a bottom panel with two buttons, and three pages for
// the latest sentence, the settings and the raw log. Small helpers give the controls their name,
// id, parent, place and tab order. The serial and network ports are made first and wired to the
// form's handlers, so arriving bytes reach the line assembly. Order matters: a parent exists
// before its children, and the third page before the status line laid in it. The globals are
// shared with the form's handlers on the main thread.
TForm1* Form1 = nullptr;
std::string AppDir;
std::string IniName;
// The line being assembled, kept between data-available calls because a sentence may arrive in
// pieces. AssembleByte empties it at CR or LF, so the LF of a CR LF pair finds it empty and is
// skipped as blank. It also starts over on reaching 65536 bytes.
std::string RxLine;
// True while ProcessLine is on the stack. A line that comes in through its message dispatch is
// then logged, and recorded if the run records, but not decoded.
bool Processing = false;

namespace {

constexpr const char* kDescription =
    "Reads the DBT or DPT NMEA depth sentences from the specified serial port and sends them to Kelmap.\r\n"
    "\r\n"
    "Requires Kelmap version 3.95.3 or later.";

// The owner is the form in every call here, while the parent is whatever shows the control: the
// form itself, a panel or a page. Places are therefore relative to the parent, not to the form.
template <class Control>
Control* Make(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, ControlId id) {
    auto* control = new Control(owner);
    control->SetName(name);
    control->SetControlId(id);
    control->SetParent(parent);
    return control;
}

vcl::TLabel* MakeLabel(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, ControlId id, int left,
                       int top, const char* text) {
    auto* label = Make<vcl::TLabel>(owner, parent, name, id);
    // The width of 0 is only a start: AutoSize is left alone here, unlike for Label3, which needs
    // a fixed box.
    label->SetBounds(left, top, 0, 13);
    label->SetText(text);
    return label;
}

// A label left of the edit it names, stored with its text's width at 96 dpi
// so that its right edge, 4 pixels short of the edit, stays put at any density.
vcl::TLabel* MakeEditLabel(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, ControlId id,
                           vcl::TRect place, const char* text) {
    auto* label = Make<vcl::TLabel>(owner, parent, name, id);
    label->Alignment = vcl::TAlignment::taRightJustify;
    // For example, "Com Port" has left 61 and width 43, so it ends at 104, and its edit starts at
    // 108. A changed text needs a new left and width with the same sum.
    label->SetBounds(place.Left, place.Top, place.Width, place.Height);
    label->SetText(text);
    return label;
}

// An edit, or a drop-down list that the user may also type in.
template <class Edit = vcl::TEdit>
Edit* MakeEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, ControlId id, vcl::TRect place,
               int tabOrder, const char* text) {
    auto* edit = Make<Edit>(owner, parent, name, id);
    edit->SetBounds(place.Left, place.Top, place.Width, place.Height);
    edit->SetTabOrder(tabOrder);
    edit->SetTabStop(true);
    edit->SetText(text);
    return edit;
}

vcl::TButton* MakeButton(vcl::TComponent* owner, vcl::TWinControl* parent, const char* name, ControlId id, int left,
                         int tabOrder, const char* text) {
    auto* button = Make<vcl::TButton>(owner, parent, name, id);
    // Top 5 and height 25 end at 30, inside the 34-pixel panel. Start at 136 ends at 211, leaving
    // 9 pixels before Stop at 220.
    button->SetBounds(left, 5, 75, 25);
    button->SetTabOrder(tabOrder);
    button->SetTabStop(true);
    button->SetText(text);
    return button;
}

}  // namespace

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName("Form1");
    SetBounds(370, 293, 428, 261);
    SetCaption("Bathyra");
    SetFont({"MS Sans Serif", 11});
    FormStyle = vcl::TFormStyle::fsStayOnTop;
    BorderStyle = vcl::TBorderStyle::bsSizeable;

    CommPort1 = new commport::TCommPort(this);
    CommPort1->SetName("CommPort1");
    // Matches the text cBaud starts with. With "Auto", LineWatchStart and the hunt's timer set
    // other rates later.
    CommPort1->SetBaudRate(commport::br4800);
    CommPort1->SetComNumber(commport::cnCOM1);
    CommPort1->OnDataAvail = [this](vcl::TObject* sender, std::int32_t count) { CommPort1DataAvail(sender, count); };
    CommPort1->OnInputGap = [this](vcl::TObject* sender) { CommPort1InputGap(sender); };
    NetPort1 = new netport::TNetPort(this);
    NetPort1->SetName("NetPort1");
    NetPort1->OnDataAvail = [this](vcl::TObject* sender, std::int32_t count) { NetPort1DataAvail(sender, count); };
    // Shares the serial port's handler, since a break means the same for both sources: the partial
    // line is dropped and the spike filter forgets its past.
    NetPort1->OnInputGap = [this](vcl::TObject* sender) { CommPort1InputGap(sender); };

    Panel1 = Make<vcl::TPanel>(this, this, "Panel1", idPanel1);
    Panel1->SetBounds(0, 0, 420, 34);
    Panel1->SetAlign(vcl::TAlign::alBottom);
    // Made first but second in tab order: PageControl1 has 0, so the pages come before the
    // buttons.
    Panel1->SetTabOrder(1);
    bStart = MakeButton(this, Panel1, "bStart", idbStart, 136, 0, "Start");
    bStop = MakeButton(this, Panel1, "bStop", idbStop, 220, 1, "Stop");
    bStart->OnClick = [this](vcl::TObject* sender) { bStartClick(sender); };
    bStop->OnClick = [this](vcl::TObject* sender) { bStopClick(sender); };

    PageControl1 = Make<vcl::TPageControl>(this, this, "PageControl1", idPageControl1);
    PageControl1->SetAlign(vcl::TAlign::alClient);
    PageControl1->SetTabOrder(0);
    PageControl1->SetTabStop(true);

    TabSheet1 = Make<vcl::TTabSheet>(this, PageControl1, "TabSheet1", idTabSheet1);
    TabSheet1->SetText("Main");
    Panel3 = Make<vcl::TPanel>(this, TabSheet1, "Panel3", idPanel3);
    Panel3->SetAlign(vcl::TAlign::alClient);
    Panel3->SetTabOrder(0);
    Edit1 = MakeEdit(this, Panel3, "Edit1", idEdit1, {9, 34, 395, 20}, 0, "");
    // Tied to both sides, so the edit widens with the form and long sentences stay readable.
    Edit1->SetAnchors({.Left = true, .Top = true, .Right = true, .Bottom = false});
    Edit1->SetFont({"Arial", 9});
    Edit1->Origin = vcl::TextOrigin::Received;
    Edit1->TextHint = "The last depth sentence received shows here.";
    Label1 = MakeLabel(this, Panel3, "Label1", idLabel1, 13, 63, "       ");
    Label2 = MakeLabel(this, Panel3, "Label2", idLabel2, 203, 63, "       ");
    Label3 = Make<vcl::TLabel>(this, Panel3, "Label3", idLabel3);
    // Set before the bounds and the text, so that the description wraps inside 316 by 52 pixels
    // instead of resizing the label.
    Label3->AutoSize = false;
    Label3->WordWrap = true;
    Label3->SetBounds(43, 91, 316, 52);
    Label3->SetText(kDescription);

    TabSheet2 = Make<vcl::TTabSheet>(this, PageControl1, "TabSheet2", idTabSheet2);
    TabSheet2->SetText("Config");
    // The label comes first so that it names the edit after it.
    Label6 = MakeEditLabel(this, TabSheet2, "Label6", idLabel6, {61, 39, 43, 13}, "Com Port");
    // Tab order 1 although it stands above the baud rate, which has 0. The page's order runs baud
    // rate, port, alarm, units, offset, record folder.
    cPort = MakeEdit<vcl::TComboBox>(this, TabSheet2, "cPort", idcPort, {108, 34, 200, 21}, 1, "1");
    cPort->OnDropDown = [this](vcl::TObject* sender) { ListPorts(sender); };
    Label5 = MakeEditLabel(this, TabSheet2, "Label5", idLabel5, {53, 63, 51, 13}, "Baud Rate");
    cBaud = MakeEdit<vcl::TComboBox>(this, TabSheet2, "cBaud", idcBaud, {108, 59, 70, 21}, 0, "4800");
    // "Auto" is no rate: it asks for the hunt, in which Watch proposes rates and the form sets
    // them on the port.
    cBaud->SetItems({"4800", "9600", "19200", "38400", "57600", "115200", "Auto"});
    // Below the port and the baud rate, in the same column.
    Label7 = MakeEditLabel(this, TabSheet2, "Label7", idLabel7, {39, 88, 65, 13}, "Shallow alarm");
    cAlarm = MakeEdit(this, TabSheet2, "cAlarm", idcAlarm, {108, 84, 51, 21}, 2, "");
    Label8 = MakeLabel(this, TabSheet2, "Label8", idLabel8, 165, 88, "metres, whatever the units (blank or 0: off)");
    Label9 = MakeEditLabel(this, TabSheet2, "Label9", idLabel9, {80, 113, 24, 13}, "Units");
    cUnits = MakeEdit<vcl::TComboBox>(this, TabSheet2, "cUnits", idcUnits, {108, 109, 51, 21}, 3, "m");
    using depthunits::DepthUnit, depthunits::UnitName;
    cUnits->SetItems({std::string(UnitName(DepthUnit::Metres)), std::string(UnitName(DepthUnit::Feet)),
                      std::string(UnitName(DepthUnit::Fathoms))});
    Label10 = MakeLabel(this, TabSheet2, "Label10", idLabel10, 165, 113, "m, ft or fathoms: the title's depth");
    MakeAlarmTimer();
    // Right of the baud rate, which needs no more room.
    Label11 = MakeEditLabel(this, TabSheet2, "Label11", idLabel11, {200, 63, 62, 13}, "Depth offset");
    cOffset = MakeEdit(this, TabSheet2, "cOffset", idcOffset, {266, 59, 51, 21}, 4, "");
    cOffset->TextHint = "none";
    Label12 = MakeLabel(this, TabSheet2, "Label12", idLabel12, 323, 63, "m, added");
    Label13 = MakeEditLabel(this, TabSheet2, "Label13", idLabel13, {37, 138, 67, 13}, "Record folder");
    cRecord = MakeEdit<vcl::TComboBox>(this, TabSheet2, "cRecord", idcRecord, {108, 134, 296, 21}, 5, "");
    cRecord->TextHint = "none: no recording";

    TabSheet3 = Make<vcl::TTabSheet>(this, PageControl1, "TabSheet3", idTabSheet3);
    TabSheet3->SetText("Raw Data");
    Memo1 = Make<vcl::TMemo>(this, TabSheet3, "Memo1", idMemo1);
    Memo1->SetAlign(vcl::TAlign::alClient);
    Memo1->Origin = vcl::TextOrigin::Received;
    Memo1->ReadOnly = true;
    // Long lines scroll sideways, so each received line keeps one row.
    Memo1->WordWrap = false;
    Memo1->ScrollBars = vcl::TScrollStyle::ssBoth;
    Memo1->SetFont({"Microsoft Sans Serif", 9});
    Memo1->SetTabOrder(0);
    Memo1->SetTabStop(true);

    PageControl1->SetActivePage(TabSheet1);

    StaleTimer = new vcl::TTimer(this);
    StaleTimer->SetName("StaleTimer");
    StaleTimer->SetInterval(1000);
    StaleTimer->OnTimer = [this](vcl::TObject* sender) { StaleTimerTimer(sender); };
    StaleTimer->SetEnabled(true);
    // Needs TabSheet3, which becomes the status line's parent and gives its first width. The line
    // takes the page's bottom and the log the rest.
    CreateLineWatch();

    // Made last: it takes the form's window, made now with the form's
    // bounds and styles as set above.
    WinRoller1 = new winroll::TWinRoller(this);
    WinRoller1->SetName("WinRoller1");
    WinRoller1->SetEnabled(true);
    WinRoller1->SetRemainHeight(0);

    // Set once the controls exist: FormResume uses CommPort1 and ListPorts fills cPort, so neither
    // may run before those are made.
    OnCreate = [this](vcl::TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](vcl::TObject* sender) { FormDestroy(sender); };
    OnResume = [this](vcl::TObject* sender) { FormResume(sender); };
    OnDeviceChange = [this](vcl::TObject* sender) { ListPorts(sender); };
}

// The title's maker goes before the form's text: the text is made now.
TForm1::~TForm1() { (void)Caption(); }

}  // namespace unit1
