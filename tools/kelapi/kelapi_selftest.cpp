// Binds kelapi.dll as Bathyra.exe does and makes each of the seven calls once,
// in the program's own order, printing every result. With the argument "on"
// it leaves the host's depth function on. Exit code 2 when the binding fails
// (its message is printed), else 0.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hostlink/kelapi.h"
#include "hostlink/win32/KelapiBinding.h"

int main(int argc, char** argv) {
    if (auto error = hostlink::BindKelApi()) {
        std::printf("bind failed: %s\n", error->c_str());
        return 2;
    }
    const hostlink::KelApi& kel = hostlink::Kel;
    std::printf("kelAPIsetTimeout -> %d\n", static_cast<int>(kel.kelAPIsetTimeout(hostlink::kHostTimeout)));
    std::printf("kelFindKel -> %d\n", static_cast<int>(kel.kelFindKel()));

    const char* text = nullptr;
    std::int32_t number = -1;
    std::int32_t result = kel.kelGetApiVersion(&text, &number);
    std::printf("kelGetApiVersion -> %d \"%s\" %d\n", static_cast<int>(result), text ? text : "(null)",
                static_cast<int>(number));
    text = nullptr;
    number = -1;
    result = kel.kelGetKelVersion(&text, &number);
    std::printf("kelGetKelVersion -> %d \"%s\" %d\n", static_cast<int>(result), text ? text : "(null)",
                static_cast<int>(number));

    std::printf("kelDepthOn -> %d\n", static_cast<int>(kel.kelDepthOn()));
    for (double metres : {3.11, -777.0, 12.345}) {
        std::printf("kelSetDepth %g -> %d\n", metres, static_cast<int>(kel.kelSetDepth(metres)));
    }
    if (argc > 1 && std::strcmp(argv[1], "on") == 0) return 0;
    std::printf("kelDepthOff -> %d\n", static_cast<int>(kel.kelDepthOff()));
    return 0;
}
