// The end of a program that an exception escapes (none should): abort at
// once, like the C library's own faults. The C++ runtime's default handler
// would first print the exception's type, which links its demangler into
// every program (some 40 KB) for a message no host shows anyone.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx
