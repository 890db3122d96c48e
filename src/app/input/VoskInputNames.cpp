// Input name tables (see VoskInputNames.h).
#include "app/input/VoskInputNames.h"

namespace {

// Turns the words for devices, controls, actions and binding types into numeric ids, and keyboard
// ids into scan codes. The key table is indexed by key id and serves both VoskKeyScanCode and the
// keyboard list, so its order must match the KEYB_ ids. The other lists are filled in their
// constructors from small local tables, with a loop for the joystick buttons. Each list class has
// a Get that builds one shared constant list on its first call. The ids are plain numbers here and
// must be kept equal to the enums in the headers where those exist.
struct KeyRecord {
    std::uint8_t scan;
    const char* name;
};

// In key id order.
constexpr KeyRecord kKeys[KEYB_COUNT] = {
    {0x01, "KEYB_ESC"},      {0x02, "KEYB_1"},        {0x03, "KEYB_2"},         {0x04, "KEYB_3"},
    {0x05, "KEYB_4"},        {0x06, "KEYB_5"},        {0x07, "KEYB_6"},         {0x08, "KEYB_7"},
    {0x09, "KEYB_8"},        {0x0A, "KEYB_9"},        {0x0B, "KEYB_0"},         {0x0C, "KEYB_MINUS"},
    {0x0D, "KEYB_EQUALS"},   {0x0E, "KEYB_BACK"},     {0x0F, "KEYB_TAB"},       {0x10, "KEYB_Q"},
    {0x11, "KEYB_W"},        {0x12, "KEYB_E"},        {0x13, "KEYB_R"},         {0x14, "KEYB_T"},
    {0x15, "KEYB_Y"},        {0x16, "KEYB_U"},        {0x17, "KEYB_I"},         {0x18, "KEYB_O"},
    {0x19, "KEYB_P"},        {0x1A, "KEYB_LBRACKET"}, {0x1B, "KEYB_RBRACKET"},  {0x1C, "KEYB_RETURN"},
    {0x1D, "KEYB_LCONTROL"}, {0x1E, "KEYB_A"},        {0x1F, "KEYB_S"},         {0x20, "KEYB_D"},
    {0x21, "KEYB_F"},        {0x22, "KEYB_G"},        {0x23, "KEYB_H"},         {0x24, "KEYB_J"},
    {0x25, "KEYB_K"},        {0x26, "KEYB_L"},        {0x27, "KEYB_SEMICOLON"}, {0x28, "KEYB_APOSTROPH"},
    {0x29, "KEYB_TILDE"},    {0x2A, "KEYB_LSHIFT"},   {0x2B, "KEYB_BACKSLASH"}, {0x2C, "KEYB_Z"},
    {0x2D, "KEYB_X"},        {0x2E, "KEYB_C"},        {0x2F, "KEYB_V"},         {0x30, "KEYB_B"},
    {0x31, "KEYB_N"},        {0x32, "KEYB_M"},        {0x33, "KEYB_COMMA"},     {0x34, "KEYB_PERIOD"},
    {0x35, "KEYB_SLASH"},    {0x36, "KEYB_RSHIFT"},   {0x37, "KEYB_MULTIPLY"},  {0x38, "KEYB_LALT"},
    {0x39, "KEYB_SPACE"},    {0x3A, "KEYB_CAPITAL"},  {0x3B, "KEYB_F1"},        {0x3C, "KEYB_F2"},
    {0x3D, "KEYB_F3"},       {0x3E, "KEYB_F4"},       {0x3F, "KEYB_F5"},        {0x40, "KEYB_F6"},
    {0x41, "KEYB_F7"},       {0x42, "KEYB_F8"},       {0x43, "KEYB_F9"},        {0x44, "KEYB_F10"},
    {0x45, "KEYB_NUMLOCK"},  {0x46, "KEYB_SCROLL"},   {0x47, "KEYB_NUMPAD7"},   {0x48, "KEYB_NUMPAD8"},
    {0x49, "KEYB_NUMPAD9"},  {0x4A, "KEYB_SUBTRACT"}, {0x4B, "KEYB_NUMPAD4"},   {0x4C, "KEYB_NUMPAD5"},
    {0x4D, "KEYB_NUMPAD6"},  {0x4E, "KEYB_ADD"},      {0x4F, "KEYB_NUMPAD1"},   {0x50, "KEYB_NUMPAD2"},
    {0x51, "KEYB_NUMPAD3"},  {0x52, "KEYB_NUMPAD0"},  {0x53, "KEYB_DECIMAL"},   {0x57, "KEYB_F11"},
    {0x58, "KEYB_F12"},      {0x64, "KEYB_F13"},      {0x65, "KEYB_F14"},       {0x66, "KEYB_F15"},
    {0x9C, "KEYB_ENTER"},    {0x9D, "KEYB_RCONTROL"}, {0xB5, "KEYB_DIVIDE"},    {0xB7, "KEYB_SYSRQ"},
    {0xB8, "KEYB_RALT"},     {0xC7, "KEYB_HOME"},     {0xC8, "KEYB_UP"},        {0xC9, "KEYB_PRIOR"},
    {0xCB, "KEYB_LEFT"},     {0xCD, "KEYB_RIGHT"},    {0xCF, "KEYB_END"},       {0xD0, "KEYB_DOWN"},
    {0xD1, "KEYB_NEXT"},     {0xD2, "KEYB_INSERT"},   {0xD3, "KEYB_DELETE"},    {0xDB, "KEYB_LWIN"},
    {0xDC, "KEYB_RWIN"},     {0xDD, "KEYB_APPS"},
};

// One word and its id, for the lists whose ids are written out instead of following from a
// position.
struct NamedId {
    const char* name;
    std::int32_t id;
};

// The array size is deduced from the argument, so a row added to a table is picked up without a
// count to change.
template <std::size_t N>
void Fill(CVoskIntPairList& list, const NamedId (&names)[N])
{
    for (const NamedId& n : names)
        list.Add(new CVoskIntPair(n.name, n.id));
}

} // namespace

// Up to KEYB_DECIMAL the code is the id plus 1 (82 gives 0x53), but then the codes jump: KEYB_F11,
// id 83, gives 0x57. The range check keeps a negative id or KEYB_COUNT itself from reading outside
// the table.
std::uint8_t VoskKeyScanCode(std::int32_t keyId)
{
    return keyId >= 0 && keyId < KEYB_COUNT ? kKeys[keyId].scan : 0;
}

// The numbers equal the VOSK_DEVICE_ kinds, so an id from this list can serve as a device kind.
CTDeviceIDPairList::CTDeviceIDPairList() : CVoskIntPairList("TDeviceID")
{
    static const NamedId names[] = {{"Keyboard", 1}, {"Mouse", 2}, {"Joystick", 3}, {"DualShock", 4}};
    Fill(*this, names);
}

CTKeyboardIDPairList::CTKeyboardIDPairList() : CVoskIntPairList("TKeyboardID")
{
    // The position in the table is the id. A table with fewer than KEYB_COUNT rows would still
    // compile, and its last names would be null here.
    for (std::int32_t id = 0; id < KEYB_COUNT; ++id)
        Add(new CVoskIntPair(kKeys[id].name, id));
}

CTMouseIDPairList::CTMouseIDPairList() : CVoskIntPairList("TMouseID")
{
    // These ids are those of the MOUSE_ enum, 0 to 13.
    static const NamedId names[] = {
        {"X_POS", 0},   {"Y_POS", 1},   {"X_MOVE", 2},  {"Y_MOVE", 3},   {"BUTTON1", 4},
        {"BUTTON2", 5}, {"BUTTON3", 6}, {"BUTTON4", 7}, {"WHEEL_UP", 8}, {"WHEEL_DO", 9},
        {"LEFT", 10},   {"RIGHT", 11},  {"DOWN", 12},   {"UP", 13},
    };
    Fill(*this, names);
}

// The axes and directions take ids 0 to 6 and the buttons follow on: BUTTON1 is 7 and BUTTON26 is
// 32.
CTJoystickIDPairList::CTJoystickIDPairList() : CVoskIntPairList("TJoystickID")
{
    static const NamedId names[] = {
        {"X_AXIS", 0}, {"Y_AXIS", 1}, {"Z_AXIS", 2}, {"LEFT", 3}, {"RIGHT", 4}, {"UP", 5}, {"DOWN", 6},
    };
    Fill(*this, names);
    // Buttons 27 to 32 have no names.
    for (std::int32_t n = 1; n <= 26; ++n)
        Add(new CVoskIntPair(VoskString::Format("BUTTON%d", n), n + 6));
}

namespace AppDataType {

// Covers the driving actions, 100 to 109; the menu actions, 1001 to 1005, have no word in this
// list.
CInputActionPairList::CInputActionPairList() : CVoskIntPairList("InputAction")
{
    static const NamedId names[] = {
        {"SteerLeft", 100},  {"SteerRight", 101}, {"Throttle", 102}, {"Brake", 103}, {"Turbo", 104},
        {"NextCamera", 105}, {"Respawn", 106},    {"Pause", 107},    {"Horn", 108},  {"HandBrake", 109},
    };
    Fill(*this, names);
}

COutputActionPairList::COutputActionPairList() : CVoskIntPairList("OutputAction")
{
    static const NamedId names[] = {{"Collide", 0}, {"Boost", 1}, {"InAir", 2}, {"Skid", 3}, {"Spring", 4}};
    Fill(*this, names);
}

CBindingTypePairList::CBindingTypePairList() : CVoskIntPairList("BindingType")
{
    static const NamedId names[] = {{"Analog", 0}, {"AnalogSimulated", 1}, {"Digital", 2}};
    Fill(*this, names);
}

} // namespace AppDataType

// The list is a static inside Get: it is built on the first call, and C++ guarantees that this
// happens once even when threads call together. Callers share the one constant object by
// reference.
#define VOSK_NAME_LIST_GET(Class)                                                                            \
    const Class& Class::Get()                                                                                \
    {                                                                                                        \
        static const Class list;                                                                             \
        return list;                                                                                         \
    }

// The AppDataType classes are named in full because these lines stand outside that namespace.
VOSK_NAME_LIST_GET(CTDeviceIDPairList)
VOSK_NAME_LIST_GET(CTKeyboardIDPairList)
VOSK_NAME_LIST_GET(CTMouseIDPairList)
VOSK_NAME_LIST_GET(CTJoystickIDPairList)
VOSK_NAME_LIST_GET(AppDataType::CInputActionPairList)
VOSK_NAME_LIST_GET(AppDataType::COutputActionPairList)
VOSK_NAME_LIST_GET(AppDataType::CBindingTypePairList)
