// A few bytes of machine code per instance hand the instance's own address
// to one shared procedure in place of the window handle, which the bound
// method does not need. The code lives in its own executable page. Each
// architecture has its own code; any other fails to compile rather than
// running bytes meant for another processor.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>

#include "framework/Forms.h"
#include "framework/ObjectInstance.h"

namespace vcl {

namespace {

LRESULT Dispatch(TObjectInstance::Thunk* thunk, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

#pragma pack(push, 1)
#if defined(__i386__)
// stdcall: the thunk's address is pushed in front of the caller's arguments.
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

namespace {

LRESULT __stdcall BoundWndProc(TObjectInstance::Thunk* thunk, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(thunk, message, wParam, lParam);
}

void WriteCode(TObjectInstance::Thunk& thunk) {
    thunk.self = &thunk;
    const auto next = reinterpret_cast<std::intptr_t>(&thunk.object);
    thunk.target = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&BoundWndProc) - next);
}

}  // namespace
#elif defined(__x86_64__)
// Microsoft x64: the window handle arrives in rcx, which takes the thunk's
// address instead; the other three arguments stay in their registers.
struct TObjectInstance::Thunk {
    unsigned char movRcx[2] = {0x48, 0xB9};  // mov rcx, imm64
    Thunk* self = nullptr;
    unsigned char movRax[2] = {0x48, 0xB8};  // mov rax, imm64
    void* target = nullptr;
    unsigned char jumpRax[2] = {0xFF, 0xE0};  // jmp rax
    void* object = nullptr;
    Method method = nullptr;
};

namespace {

LRESULT CALLBACK BoundWndProc(TObjectInstance::Thunk* thunk, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(thunk, message, wParam, lParam);
}

void WriteCode(TObjectInstance::Thunk& thunk) {
    thunk.self = &thunk;
    thunk.target = reinterpret_cast<void*>(&BoundWndProc);
}

}  // namespace
#else
#error "No window-procedure thunk for this processor architecture"
#endif
#pragma pack(pop)

namespace {

LRESULT Dispatch(TObjectInstance::Thunk* thunk, UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied first: the method may free the instance (and this page) while it runs.
    void* const object = thunk->object;
    const TObjectInstance::Method method = thunk->method;
    TMessage m{message, wParam, lParam, 0};
    // No error of any kind may unwind through the system's frames.
    try {
        method(object, m);
    } catch (...) {
        Application->ShowCurrentException("a window procedure");
    }
    return m.Result;
}

}  // namespace

TObjectInstance::TObjectInstance(void* object, Method method) {
    void* page = VirtualAlloc(nullptr, sizeof(Thunk), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!page) throw Exception("Out of memory for a window procedure");
    auto* thunk = new (page) Thunk;
    WriteCode(*thunk);
    thunk->object = object;
    thunk->method = method;
    DWORD previous = 0;
    if (!VirtualProtect(page, sizeof(Thunk), PAGE_EXECUTE_READ, &previous) ||
        !FlushInstructionCache(GetCurrentProcess(), page, sizeof(Thunk))) {
        VirtualFree(page, 0, MEM_RELEASE);
        throw Exception("Cannot make a window procedure executable");
    }
    thunk_ = thunk;
}

TObjectInstance::~TObjectInstance() { VirtualFree(thunk_, 0, MEM_RELEASE); }

std::uintptr_t TObjectInstance::Procedure() const { return reinterpret_cast<std::uintptr_t>(thunk_); }

}  // namespace vcl
