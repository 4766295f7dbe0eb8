// A few bytes of machine code per instance put the instance's own address in
// front of the window procedure's arguments and jump to one shared procedure
// (32-bit x86, stdcall). The code lives in its own executable page.
#include <windows.h>

#include <new>
#include <exception>

#include "framework/Forms.h"
#include "framework/ObjectInstance.h"

namespace vcl {

#pragma pack(push, 1)
struct TObjectInstance::Thunk {
    unsigned char popReturn = 0x58;  // pop eax
    unsigned char pushThunk = 0x68;  // push imm32
    Thunk* self = nullptr;
    unsigned char pushReturn = 0x50;  // push eax
    unsigned char jump = 0xE9;        // jmp rel32
    std::int32_t target = 0;
    void* object = nullptr;
    Method method = nullptr;
};
#pragma pack(pop)

namespace {

LRESULT __stdcall BoundWndProc(TObjectInstance::Thunk* thunk, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied first: the method may free the instance (and this page) while it runs.
    void* const object = thunk->object;
    const TObjectInstance::Method method = thunk->method;
    TMessage m{message, wParam, lParam, 0};
    try {
        method(object, m);
    } catch (const std::exception& error) {
        // An error must not unwind through the system's frames.
        Application->ShowException(error);
    }
    return m.Result;
}

}  // namespace

TObjectInstance::TObjectInstance(void* object, Method method) {
    void* page = VirtualAlloc(nullptr, sizeof(Thunk), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!page) throw Exception("Out of memory for a window procedure");
    auto* thunk = new (page) Thunk;
    thunk->self = thunk;
    const auto next = reinterpret_cast<std::intptr_t>(&thunk->object);
    thunk->target = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&BoundWndProc) - next);
    thunk->object = object;
    thunk->method = method;
    DWORD previous = 0;
    VirtualProtect(page, sizeof(Thunk), PAGE_EXECUTE_READ, &previous);
    FlushInstructionCache(GetCurrentProcess(), page, sizeof(Thunk));
    thunk_ = thunk;
}

TObjectInstance::~TObjectInstance() { VirtualFree(thunk_, 0, MEM_RELEASE); }

std::uintptr_t TObjectInstance::Procedure() const { return reinterpret_cast<std::uintptr_t>(thunk_); }

}  // namespace vcl
