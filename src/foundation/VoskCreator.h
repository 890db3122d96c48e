// Named factories that create an object of a kind chosen at run time: the abstract
// creator of a base class and the common creator of one derived class.
#pragma once

#include "foundation/VoskString.h"

#include <new>

template <class Base>
class CBaseCreator {
public:
    CBaseCreator() : m_name("CBase") {}
    explicit CBaseCreator(const VoskString& name) : m_name(name) {}
    virtual ~CBaseCreator() = default;

    // A new object of the creator's class, or null when memory runs out.
    virtual Base* Create() = 0;

    const VoskString& GetName() const { return m_name; }
    void SetName(const VoskString& name) { m_name = name; }

protected:
    VoskString m_name;
};

template <class Base, class Derived>
class CCommonCreator : public CBaseCreator<Base> {
public:
    CCommonCreator() = default;
    explicit CCommonCreator(const VoskString& name) : CBaseCreator<Base>(name) {}

    Base* Create() override { return new (std::nothrow) Derived(); }
};
