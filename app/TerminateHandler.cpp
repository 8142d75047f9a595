// The program's own end for an exception that nothing caught.
//
// The standard library's default handler prints the exception's type, and to spell the type
// it links the whole C++ name demangler (about 40 KB) into a GUI program that has no console
// to print to. Defining the default handler here keeps the library's one out of the link; the
// outcome is the same abnormal end, without the text nobody could read.
#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
