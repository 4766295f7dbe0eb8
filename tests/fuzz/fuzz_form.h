#pragma once
// The main form for the fuzz targets that drive it: built once per process,
// without windows, in a folder of its own, with the recording host link.
#include "app/Unit1.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/native/support/host_recorder.h"

namespace fuzzsupport {

unit1::TForm1& Form();
testsupport::HostRecorder& Host();
// Starts a run on the scripted COM1, so that the port has its buffers.
void StartRun();

}  // namespace fuzzsupport
