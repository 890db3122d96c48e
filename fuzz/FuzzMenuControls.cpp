// Menu controls made from a window scene whose node texts come from the
// input (sections, properties, colour and point lists, animation entries,
// "ini" names), then a hundred frames of property changes, removals and
// fields going away, also in immediate mode and with odd frame times. No
// fault, no read past an array, and no ini file opened outside the menu
// data folder.
#include "FuzzCommon.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuControlForm.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Splits the input into an action list, one text per control and a shared ini file, and builds a
// window scene from the texts. Creation turns the nodes into controls and ties them to fields that
// this code owns. Each frame then takes two action bytes, changes a control, field or level
// setting, updates the level and checks that each field and its control still point at each other.
// At the end the level goes first, and the remaining fields must have lost their controls.
constexpr int kControls = 10;

// Opens files through the engine's creator, after checking that the name
// stays in the menu ini folder.
class CheckingCreator : public CVoskFileBaseCreator {
public:
    // Sits in front of the engine's creator, so an open that comes through this provider is
    // checked before the engine sees the name.
    CVoskFileBase* Open(const char* name, int mode) override
    {
        // The prefix is 13 characters long, the same 13 used below to skip it; change both
        // together.
        FUZZ_CHECK(name && std::strncmp(name, "data/MenuIni/", 13) == 0);
        // The prefix alone does not stop a name such as data/MenuIni/../x from leaving the folder,
        // hence the second test. Colons are refused in the part after the prefix.
        FUZZ_CHECK(VfsIsSafeRelative(name) && !std::strchr(name + 13, ':'));
        return m_spEngine->Open(name, mode);
    }
    CVoskRCPtr<CVoskFileBaseCreator> m_spEngine{new CVoskNiFileCreator};
};

std::string s_folder;

// Entry 0 holds the action bytes, entries 1 to 10 the texts of Ctl0 to Ctl9, and entry 11 the
// shared ini file. Entry 4 therefore belongs to Ctl3, which names a file outside the folder, while
// the shared file has sections prefixed for that same control.
const char* const kDefaults[] = {
    "\x01\x02\x03\x04\x05\x06\x07\x08",
    "[Properties]\r\nVisible=0\r\n[Animations]\r\nInvisible_TO_Enabled=0,30\r\nEnabled=30,40,50\r\n",
    "[Properties]\r\nVisible=1\r\nColour=255,0,0\r\nPos=150,-25\r\nLink=Ctl1\r\n",
    "[General]\r\nini=Shared.ini\r\n",
    "[General]\r\nini=../Shared.ini\r\n",
    "[Animations]\r\nVisible=20,10,100\r\nX=\r\n",
    "",
    "",
    "",
    "",
    "",
    "[Ctl3_Properties]\r\nVisible=1\r\n[Ctl3_Animations]\r\nEnabled=5,5\r\n",
};
// The actions, the ten control texts and the shared file make 12, which has to match the number of
// defaults.
constexpr int kParts = 2 + kControls;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("menu", "data/MenuIni");
    VoskPushFileProvider(new CheckingCreator);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    const std::string& actions = parts[0];
    FuzzWriteFile(s_folder + "/data/MenuIni/Shared.ini", parts[kParts - 1]);
    // The file was just rewritten under the same name, so it is closed here to keep contents from
    // an earlier input out of this run.
    CVoskIniFileSystem::CloseFile("data/MenuIni/Shared.ini");

    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    for (int i = 0; i < kControls; ++i)
        fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString::Format("Ctl%d", i)));
    // An eleventh field whose name differs from Ctl1 only in case.
    fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString("CTL1")));

    // Window > controls; a control whose text has an odd length nests in the
    // one before it.
    NiPointer<NiNode> root(new NiNode);
    root->SetName("Scene Root");
    auto* windowNode = new NiNode;
    windowNode->SetName("ScrFuzz");
    windowNode->AddExtraData(new NiStringExtraData("[General]\r\nType=AppWindow\r\nName=WinFuzz\r\n"));
    root->AttachChild(windowNode);
    const char* types[] = {"ControlPlain", "ControlForm", "ControlKinds"};
    NiNode* previous = windowNode;
    for (int i = 0; i < kControls; ++i) {
        const std::string& own = parts[1 + i];
        auto* node = new NiNode;
        node->SetName(VoskString::Format("Node%d", i).GetChars());
        // The type and name come first and the input's text follows, so it starts inside the
        // General section and can add keys there. A text of 7 characters gives 7 % 3 = 1, a
        // ControlForm, and, being odd, nests.
        const std::string text = std::string("[General]\r\nType=") + types[own.size() % 3] + "\r\nName=Ctl" +
                                 std::to_string(i) + "\r\n" + own;
        node->AddExtraData(new NiStringExtraData(text.c_str()));
        (own.size() % 2 ? previous : windowNode)->AttachChild(node);
        // Moves on for nested and unnested controls alike, so a run of odd lengths goes one level
        // deeper each time.
        previous = node;
    }

    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    auto* windowType = new menu_test::PlainWindowType;
    for (auto& field : fields)
        windowType->fields.push_back(field.get());
    level->RegisterGameObjectType(windowType);
    level->RegisterGameObjectType(new menu_test::PlainControlType);
    level->RegisterGameObjectType(new CVoskMenuControlFormType);
    level->RegisterGameObjectType(new menu_test::KindsType(true));
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    {
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        // Must be set before CreateAllNow, which does the whole creation in that one call.
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
    }

    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    // Picked by the upper four bits of the action byte. For 0x53, that is 83, the action is 83 %
    // 10 = 3, the property changes, and the delta is entry 5, infinity.
    const float deltas[] = {0.0f,
                            0.01f,
                            0.1f,
                            1.0f,
                            1.0e9f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -0.5f};
    for (std::size_t frame = 0; frame < 100; ++frame) {
        const std::uint8_t a =
            actions.empty() ? 0 : static_cast<std::uint8_t>(actions[frame % actions.size()]);
        // The byte after a, wrapping at the end, so it becomes a in the next frame. With a single
        // action byte both are equal, and with none both are 0, which hides the first field's
        // control in every frame.
        const std::uint8_t b =
            actions.empty() ? 0 : static_cast<std::uint8_t>(actions[(frame + 1) % actions.size()]);
        CVoskMenuControlField* field = fields[b % fields.size()].get();
        CVoskMenuControl* control = field ? field->GetControl() : nullptr;
        switch (a % 10) {
        case 0:
            if (control)
                control->SetVisible(b & 1);
            break;
        case 1:
            if (control)
                control->SetEnabled(b & 2);
            break;
        case 2:
            level->SetImmediate(b & 1);
            break;
        case 3:
            // Null when the field is gone, has no control or has one of another class.
            if (auto* kinds = field ? field->GetControlAs<menu_test::KindsControl>() : nullptr) {
                kinds->count.Set(b);
                kinds->colour.Set(NiColorA(b / 255.0f, 0.0f, 1.0f, 0.5f));
                kinds->pos.Set(NiPoint2(b, -b));
                // The target may be the field itself or one already dropped, in which case the
                // handle is made from null.
                kinds->link.Set(CVoskMenuFieldHandle(fields[(b / 3) % fields.size()].get()));
                kinds->text.Set(VoskString::Format("%u", b));
            }
            break;
        case 4:
            if (control && (b & 7) == 0)
                level->RemoveGameObject(control);
            break;
        case 5:
            // A b of 33 passes, as 33 & 7 is 1, and drops field 33 % 11 = 0. The slot stays in the
            // vector as null, so the indices of the others do not shift and later uses test for
            // null.
            if ((b & 7) == 1)
                fields[b % fields.size()].reset(); // the screen drops a field
            break;
        case 6:
            if (control && control->GetAnimationManager()) {
                // Holds a reference of its own, so the manager lives through both calls whatever
                // they do to the control.
                CVoskRCPtr<CVoskMenuAnimationManager> manager(control->GetAnimationManager());
                manager->Play(b & 1 ? "Enabled" : "Visible", context);
                manager->AdvancePlayed(context, b & 2);
            }
            break;
        default:
            break;
        }
        context.m_fDelta = deltas[(a >> 4) % 8];
        // Time moves on evenly whatever the delta is, so an infinite or NaN delta never gets into
        // it.
        context.m_fTime += 0.02f;
        level->Update(context);
        for (auto& each : fields)
            if (each && each->GetControl())
                FUZZ_CHECK(each->GetControl()->GetControlField() == each.get());
    }
    // The window type holds raw pointers to the fields, so the level has to go while they still
    // exist. The loop below then checks that no remaining field points at a destroyed control.
    level.Release();
    for (auto& each : fields)
        if (each)
            FUZZ_CHECK(each->GetControl() == nullptr);
    fields.clear();
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
