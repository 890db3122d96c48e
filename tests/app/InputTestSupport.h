// Shared pieces of the input tests: a plain device whose controls the test sets,
// and a fixture that runs the input manager over scripted devices.
#pragma once

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "platform/input/InputScript.h"

#include <gtest/gtest.h>

#include <vector>

// A device whose controls take whatever value the test gives them: directly, or
// from the values set for the next update.
class CTestInputDevice : public CVoskInputDevice {
public:
    using CVoskInputDevice::AddControl;
    using CVoskInputDevice::BeginUpdate;
    using CVoskInputDevice::UpdateControlValue;

    // The value the control at this index of the list takes in the next update.
    void SetNext(std::uint32_t index, float value)
    {
        if (m_next.size() <= index)
            m_next.resize(index + 1, 0.0f);
        m_next[index] = value;
    }

    void Update(float time) override
    {
        BeginUpdate(time);
        for (std::uint32_t i = 0; i < GetControls().GetSize() && i < m_next.size(); ++i)
            UpdateControlValue(GetControls()[i].Get(), m_next[i]);
    }

private:
    std::vector<float> m_next;
};

// The input manager over a script, registered as the application's manager.
class ScriptedInputTest : public ::testing::Test {
protected:
    void SetUp() override { InputLayerUseScript(&script); }

    void TearDown() override
    {
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
    }

    void Start()
    {
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);
    }

    // One frame at the given time.
    void Frame(float time) { manager.Update(time); }

    int window = 0; // stands for the platform window
    CInputScript script;
    CVoskInputManager manager;
};
