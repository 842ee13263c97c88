// Embedding velk in a C++ program: give scripts a function and a value of
// the host's own, run a script with its output and diagnostics captured,
// read back its final value and a name it bound, and call a function it
// defined.
#include <iostream>
#include <span>
#include <sstream>
#include <stdexcept>

#include <velk/velk.h>

int main() {
    velk::interpreter vm;
    std::ostringstream out, err;
    velk::ostream_sink o(out), e(err);
    vm.set_output(o);
    vm.set_diagnostics(e);
    vm.define("twice", [](std::span<const velk::value> args) -> velk::value {
        if (args.size() != 1 || !args[0].is_integer()) throw std::runtime_error("twice wants one integer");
        return velk::value(args[0].as_integer() * 2);
    });
    vm.set("greeting", velk::value("hi "));
    auto r = vm.run("puts(greeting, twice(21)) twice(\"x\") kept = twice(4) add = [a, b]{ mathadd(a, b) } n = 5");
    auto n = vm.get("n");
    std::cout << out.str() << "|" << (err.str().empty() ? "no diagnostics" : "diagnostic") << "|" << r.value_text << "|"
              << (n && n->is_integer() ? n->as_integer() : -1) << "|" << (vm.get("nothing_here") ? "bound" : "unbound")
              << "|" << vm.call(*vm.get("add"), {2, 3}).value.as_integer() << "\n";
    return 0;
}
