// Free functions over the scene graph that the whole game uses: naming and
// finding objects, node ini texts and their variables, copying and detaching,
// walking with a callback, merging triangle shapes, culling and bit slots.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiTArray.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniTextCache.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniVariableDefinition;
class NiAVObject;
class NiCamera;
class NiGeometry;
class NiNode;
class NiObject;
class NiObjectNET;
class NiRenderer;
class NiTriShape;
class NiPoint3;

// Names and texts.
VoskString GetObjectName(const NiObject* object);
VoskString GetObjectDescription(const NiObject* object);
VoskString FormatPoint3(const NiPoint3& point);

// The node ini text: the text of the object's first string extra data, or the
// empty text.
VoskString GetNodeUserText(const NiObject* object);
const char* GetNodeUserTextPtr(const NiObject* object);
// The node ini text parsed for reading, shared with the other readers of the
// same text while the thread's text cache is open (see VoskIniTextCache.h).
CVoskSharedIni GetNodeSettings(const NiObject* object);
// [section] key of the node ini text, or the default when the text is empty
// or has no such key.
VoskString GetNodeProperty(const NiObject* node, const char* section, const char* key,
                           const char* defaultValue);
// Removes every string extra data of the object (and, when recursive, of its
// subtree); returns how many were removed.
unsigned int RemoveStringExtraData(NiObject* object, bool recursive);

// Finding by name. Case flag 0 ignores case; any other value compares exactly.
NiObject* FindObjectByNameFrom(NiObject* object, const char* name, int caseFlag);
NiObject* FindObjectByName(NiObject* object, const char* name, int caseFlag);
// Appends every matching object of the subtree, parent before children.
void CollectObjectsByName(NiObject* object, const char* name, CVoskArray<NiPointer<NiObject>>& out,
                          int caseFlag);
NiNode* FindNodeByName(NiObject* root, const char* name);

// Copies keep the names of their sources.
NiPointer<NiObject> CloneObject(NiObject* object);
NiPointer<NiNode> CloneNode(NiObject* object);
// Attaches every property of the source to the target; returns their number.
unsigned int CopyProperties(NiAVObject* source, NiAVObject* target);
bool DetachFromParent(NiAVObject* object);
// Reads a scene file, finds the named node in its first object (case
// ignored), attaches it to the parent when given and brings it up to date.
bool LoadObjectFromNif(const char* fileName, NiNode* parent, const char* objectName, NiPointer<NiNode>& out);

// Depth-first walk. The callback may clear the record's continue flag to keep
// the walk out of the object's subtree; the path holds the objects above.
struct SceneWalkRecord {
    NiTArray<NiObject*> m_kPath;
    std::uint8_t m_ucContinue = 1;
};
using SceneWalkCallback = void (*)(NiObject* object, void* context, SceneWalkRecord* record);
void WalkScene(NiObject* object, SceneWalkCallback callback, void* context, SceneWalkRecord* record);

// Geometry objects held once per geometry data object.
class GeometryDataSet : public CVoskSortedArray<NiGeometry*> {
public:
    GeometryDataSet();
    // Enters the geometry below the node; returns the number inserted.
    unsigned int AddGeometry(NiNode* node);
};

// Merging triangle shapes. Flag bits: 1 normals, 2 texture coordinates,
// 3 vertex colours, 4 copy the first shape's properties. Null when the list is
// empty or the merged shape would need more than 65,535 vertices or triangles.
enum : unsigned int {
    MERGE_NORMALS = 1u << 1,
    MERGE_TEXTURES = 1u << 2,
    MERGE_COLORS = 1u << 3,
    MERGE_PROPERTIES = 1u << 4,
};
NiPointer<NiTriShape> MergeTriShapes(const NiTArray<NiTriShape*>& shapes, unsigned int flags);
NiPointer<NiTriShape> MergeTriShapesAll(const NiTArray<NiTriShape*>& shapes);

// Hands triangle geometry to the renderer as static; returns how many were.
unsigned int MarkStaticTriGeometryTree(NiNode* node, NiRenderer* renderer);
bool MarkStaticTriGeometry(NiGeometry* geometry, NiRenderer* renderer);
bool HasUVController(const NiAVObject* object);
bool IsLargeRootNode(const NiNode* node);

// Tests.
bool IsSphereOutsideAnyPlane(const NiCamera* camera, const NiBound& sphere);
bool VectorsNearlyEqual4(const float* a, const float* b, float tolerance);
float SignedAngle2D(const NiPoint3& a, const NiPoint3& b);

// Bit slots moved between an owner's mask and a caller's word.
struct BitSlotOwner {
    unsigned int m_uiSlotCount = 0; // at most 32
    std::uint32_t m_uiMask = 0;
    std::uint32_t m_uiCounter = 0;
};
void TransferBitMask(BitSlotOwner& owner, std::uint32_t& word);
void SyncBitMask(BitSlotOwner& owner, std::uint32_t word);

// Expands the variables of the node ini texts, with "NodeNameNumber" set to
// the number in each node's name; returns the number of replacements.
int ExpandNodeTextVariables(NiNode* node, CVoskIniVariableDefinition* variables, bool recursive,
                            int* unresolved);
