// Embedding velk in a C++ program: run a script, capture what it prints and
// what it reports, and read the text form of its final value.
#include <iostream>
#include <sstream>

#include <velk/velk.h>

int main() {
    velk::interpreter interpreter;
    std::ostringstream printed, reported;
    velk::ostream_sink output(printed), diagnostics(reported);
    interpreter.set_output(output);
    interpreter.set_diagnostics(diagnostics);

    velk::run_result result = interpreter.run(R"(
        square = [n]{ mathmul(n, n) }
        puts("9 squared is ", square(9))
        missing
        square(12)
    )");

    std::cout << "printed:  " << printed.str();
    std::cout << "reported: " << reported.str();
    std::cout << "value:    " << result.value_text << "\n";
    return result.stack_overflow ? 1 : 0;
}
