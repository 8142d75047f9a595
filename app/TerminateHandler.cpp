// The program's own end for an exception that nothing caught.
//
// The standard library's default handler prints the exception's type, and to spell the type
// it links the whole C++ name demangler (about 40 KB) into a GUI program that has no console
// to print to. Defining the default handler here keeps the library's one out of the link; the
// end goes to the log and the exit code instead (FaultExit.h), never to a crash box.
#include "app/FaultExit.h"

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { EndAfterUncaughtException(); }

}  // namespace __gnu_cxx
