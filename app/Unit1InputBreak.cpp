// Breaks in the serial input: the adapter's absence and the wake from sleep.
#include "app/Unit1.h"

namespace unit1 {

// Bytes after the break never continue the line cut off by it. The cut-off
// part is not logged: it never became a line. A ProcessLine entered from the
// line still on the stack has used its text before it dispatches messages.
void TForm1::CommPort1InputGap(vcl::TObject*) { InputBreak(); }

// Stopped runs stay stopped; a running port reopens quietly, and the title's
// stale mark counts the silence meanwhile.
void TForm1::FormResume(vcl::TObject*) { CommPort1->Reconnect(); }

}  // namespace unit1
