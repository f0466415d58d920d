// The checker's own terminate handler, under the name of the C++ library's default one, which
// takes its place: the library's names the exception's type through the library's demangler, a
// tenth of the checker's file. This one prints what the exception says and ends the checker with
// its own code for a check that did not finish (abort() would end it with 3 too, where the C
// runtime gets that far).
#include "checkdrive/report/CrashEnd.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::fputs("checkdrive: ended by an unexpected error", stderr);
    try {
        if (const std::exception_ptr failure = std::current_exception()) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& failure) {
        std::fputs(": ", stderr);
        std::fputs(failure.what(), stderr);
    } catch (...) {
    }
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_NOT_FINISHED);
}

} // namespace __gnu_cxx
