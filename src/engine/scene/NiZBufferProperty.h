// Depth-buffer state: depth test on/off, depth write on/off and the depth
// test function.
#pragma once

#include "engine/scene/NiProperty.h"

// Describes how geometry uses the depth buffer through two independent flag bits and one
// comparison code. The switches have their accessors over m_usFlags, while the code sits in its
// own member and goes to the stream as a plain number.
class NiZBufferProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        enum TestFunction : unsigned int {
        TEST_ALWAYS = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_NEVER = 7,
        // Sizes the name table in AppendDebugStrings, whose entries follow the order of these
        // values.
        TEST_MAX_MODES = 8,
    };

    enum : unsigned int {
        ZBUFFER_TEST_MASK = 0x0001,
        ZBUFFER_WRITE_MASK = 0x0002,
    };

    NiZBufferProperty();
    ~NiZBufferProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (test and write on, TEST_LESSEQUAL).
    static NiZBufferProperty* GetDefault();

    unsigned int GetType() const override { return ZBUFFER; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetZBufferTest() const { return (m_usFlags & ZBUFFER_TEST_MASK) != 0; }
    // The second argument is a bit index, not a mask: index 0 is ZBUFFER_TEST_MASK, and index 1 in
    // SetZBufferWrite is 0x0002.
    void SetZBufferTest(bool test) { SetFlagBit16(test, 0); }
    bool GetZBufferWrite() const { return (m_usFlags & ZBUFFER_WRITE_MASK) != 0; }
    void SetZBufferWrite(bool write) { SetFlagBit16(write, 1); }
    unsigned int GetTestFunction() const { return m_eTest; }
    // Stored without a range check, so readers of m_eTest must allow for values outside
    // TestFunction.
    void SetTestFunction(unsigned int function) { m_eTest = function; }

protected:
    unsigned int m_eTest;
};
