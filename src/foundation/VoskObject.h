// Root classes of the framework: a plain root, a polymorphic root whose only
// virtual operation is the destructor, and non-copyable variants of both.
#pragma once

class CVoskObject {};

// A root for objects that must not be copied or assigned.
class CVoskObjectNoCopy : public CVoskObject {
public:
    CVoskObjectNoCopy() = default;
    CVoskObjectNoCopy(const CVoskObjectNoCopy&) = delete;
    CVoskObjectNoCopy& operator=(const CVoskObjectNoCopy&) = delete;
};

// A root for objects deleted through a base pointer.
class CVoskObjectVirtual : public CVoskObject {
public:
    CVoskObjectVirtual() = default;
    CVoskObjectVirtual(const CVoskObjectVirtual&) = default;
    CVoskObjectVirtual& operator=(const CVoskObjectVirtual&) = default;
    virtual ~CVoskObjectVirtual();
};

class CVoskObjectVirtualNoCopy : public CVoskObjectVirtual {
public:
    CVoskObjectVirtualNoCopy() = default;
    CVoskObjectVirtualNoCopy(const CVoskObjectVirtualNoCopy&) = delete;
    CVoskObjectVirtualNoCopy& operator=(const CVoskObjectVirtualNoCopy&) = delete;
};
