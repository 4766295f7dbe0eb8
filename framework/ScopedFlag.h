#pragma once
// Holds a flag set for the life of a scope and clears it on every way out,
// an exception included: how a routine tells that it has been entered again
// (through nested message dispatch, say) or that a change is its own.

namespace vcl {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace vcl
