// Helpers of the level tests: annotated scene nodes, a level over a scene
// root, a type that makes recording objects, and a shared trace of calls.
#pragma once

#include "app/scene/VoskNiScene.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskLevelLog.h"

#include <functional>
#include <string>
#include <vector>

namespace level_test {

// With a parent the new node is attached and lives as long as the parent holds it. Without one the
// caller has to take hold of the returned pointer. A null text adds no annotation, while an empty
// string still adds one.
inline NiNode* MakeNode(const char* name, const char* text = nullptr, NiNode* parent = nullptr)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    if (parent)
        parent->AttachChild(node);
    return node;
}

// "[General]\r\nType=<type>\r\n" and more lines.
inline std::string Typed(const char* type, const char* more = "")
{
    // The extra lines follow the Type line directly, so they belong to [General] until they open a
    // section of their own.
    return std::string("[General]\r\nType=") + type + "\r\n" + more;
}

using Trace = std::vector<std::string>;

// Notes calls in a trace it does not own, so the trace must outlive the object. Update,
// UpdatePass, HandleEvent and HandleMessage go on to the base class; the three On... notifications
// are only noted.
class TraceObject : public CVoskGameObject {
public:
    TraceObject(const VoskString& name, CVoskGameObjectType* type, Trace* trace)
        : CVoskGameObject(name, type), m_pTrace(trace)
    {
    }
    void Update(const CVoskGameFrameContext& context) override
    {
        // Noted before the base call, so whatever that call sets off is listed after this entry.
        Note("update ");
        // Lets a test have an object ask for its own removal while the level is in the middle of
        // updating.
        if (m_bMarkSelf)
            MarkForRemoval();
        CVoskGameObject::Update(context);
    }
    void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass) override
    {
        // Any pass other than 0 is written as "pass1".
        Note(pass == 0 ? "pass0 " : "pass1 ");
        // A hook for tests that need to act on the level in the middle of a pass.
        if (m_onPass)
            m_onPass(pass);
        CVoskGameObject::UpdatePass(context, pass);
    }
    void OnVisibilityChanged() override { Note(IsVisible() ? "visible " : "hidden "); }
    void OnRemovedFromLevel() override { Note("removed "); }
    void OnLevelFinalized() override { Note("finalized "); }
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override
    {
        Note(std::string("event:") + event.GetChars() + " ");
        CVoskGameObject::HandleEvent(sender, event);
    }
    void HandleMessage(CVoskGameObject* sender, const CVoskGameMessageBody& body,
                       const CVoskGameFrameContext& context) override
    {
        Note(std::string("message:") + body.m_sText.GetChars() + " ");
        CVoskGameObject::HandleMessage(sender, body, context);
    }
    void Note(const std::string& what)
    {
        // A null trace turns recording off. Entries end with the object's name, as in "update o".
        if (m_pTrace)
            m_pTrace->push_back(what + GetName().GetChars());
    }

    Trace* m_pTrace;
    bool m_bMarkSelf = false;
    std::function<void(std::int32_t)> m_onPass;
};

// Makes TraceObjects that write to the same trace as the type, so type and object calls appear in
// one sequence.
class TraceType : public CVoskGameObjectType {
public:
    TraceType(const char* name, Trace* trace) : CVoskGameObjectType(VoskString(name)), m_pTrace(trace) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile*, CVoskGameLevel*, CApplication*) override
    {
        // Plays a type that declines to make an object; callers get null and nothing is noted.
        if (m_bRefuse)
            return nullptr;
        const char* name = node ? node->GetName() : "none";
        auto* object = new TraceObject(VoskString(name), this, m_pTrace);
        object->SetNode(node, 2);
        return object;
    }
    void Update(const CVoskGameFrameContext&) override
    {
        if (m_pTrace)
            m_pTrace->push_back(std::string("type ") + GetName().GetChars());
    }
    // Counted and not traced, so a test that compares whole traces sees no entry for it.
    void Finalize(const CVoskGameFrameContext&) override { ++m_iFinalized; }

    Trace* m_pTrace;
    bool m_bRefuse = false;
    int m_iFinalized = 0;
};

// Collects level diagnostics while it lives.
class LogCapture {
public:
    // Keeps both the previous sink and its context so the destructor can put the pair back. Nested
    // captures must end in reverse order, as locals do, or an outer one would be restored after
    // its end.
    LogCapture() { m_pfnPrevious = VoskSetLevelLogSink(&Sink, this, &m_pPrevious); }
    ~LogCapture() { VoskSetLevelLogSink(m_pfnPrevious, m_pPrevious); }
    static void Sink(const char* line, void* context)
    {
        // The context is the capture that installed the sink, which is how a static function
        // reaches its lines.
        static_cast<LogCapture*>(context)->lines.push_back(line);
    }
    // Matches any part of a line, with case. An empty part matches as soon as one line has been
    // collected.
    bool Contains(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    VoskLevelLogSink m_pfnPrevious = nullptr;
    void* m_pPrevious = nullptr;
};

// Time and delta are independent: time is not advanced by delta, so a test that runs several
// frames passes each time itself.
inline CVoskGameFrameContext Frame(CVoskGameLevel* level, float time, float delta = 0.02f)
{
    CVoskGameFrameContext context;
    context.m_fTime = time;
    context.m_fDelta = delta;
    context.m_pkLevel = level;
    return context;
}

// A level whose scene root is a fresh node.
inline CVoskRCPtr<CVoskGameLevel> MakeLevel(NiNode* root = nullptr)
{
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    // A caller's root is used as it is, along with any children already attached to it.
    scene->SetRoot(root ? root : MakeNode("Scene Root"));
    level->SetScene(scene.Get());
    return level;
}

} // namespace level_test
