// Scene-graph utilities: names, node texts, finding, copying, walking,
// triangle-shape merging, static marking, culling tests and bit slots.
#include "app/scene/VoskNiSceneUtils.h"

#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTimeController.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniVariable.h"
#include "foundation/VoskUserDataParser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Reads and changes scene graphs through free functions, most of which recurse over the child
// slots of a NiNode. Name searches meet in NamesEqual, where a null name matches nothing, and node
// texts are reached through FirstStringExtraData. Find functions return bare pointers that the
// tree must keep alive, while cloning and merging return owning ones. The only setting shared with
// other code that is changed here is the engine's copy-name mode, which CloneObject sets and then
// restores.
bool NamesEqual(const char* a, const char* b, int caseFlag)
{
    return a && b && VoskCompareText(a, b, caseFlag) == 0;
}

// True when the object's class, or one of its bases, has this name: used for
// classes that live in subsystems above this one.
bool DerivesFromName(const NiObject* object, const char* className)
{
    // Climbs from the object's own class to its bases, so a subclass of the named class matches
    // too; a null object never does.
    for (const NiTypeRecord* r = object ? object->GetTypeRecord() : nullptr; r; r = r->GetBaseRecord()) {
        if (std::strcmp(r->GetName(), className) == 0)
            return true;
    }
    return false;
}

bool HasControllerNamed(const NiObjectNET* object, const char* className)
{
    for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext()) {
        if (DerivesFromName(c, className))
            return true;
    }
    return false;
}

// Gives the first string entry in the extra data list, skipping entries of other types. Later
// string entries are not seen by the text readers.
NiStringExtraData* FirstStringExtraData(const NiObject* object)
{
    const NiObjectNET* net = NiDynamicCast<NiObjectNET>(object);
    if (!net)
        return nullptr;
    for (NiExtraData* e = net->GetExtraData(); e; e = e->GetNext()) {
        if (NiStringExtraData* text = NiDynamicCast<NiStringExtraData>(e))
            return text;
    }
    return nullptr;
}

// Takes its argument by value, so the caller's vector keeps its length.
NiPoint3 Unit(NiPoint3 v)
{
    v.Normalize();
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Names and texts

VoskString GetObjectName(const NiObject* object)
{
    // Always gives printable text: the name, or a placeholder with the address when the object is
    // not a NiObjectNET or has no name.
    const NiObjectNET* net = NiDynamicCast<NiObjectNET>(object);
    if (!net)
        return VoskString::Format("<not a NiObjectNet %p>", static_cast<const void*>(object));
    if (!net->GetName())
        return VoskString::Format("<no name %p>", static_cast<const void*>(object));
    return VoskString(net->GetName());
}

// Joins the object's debug lines with line breaks into at most 199 characters; anything beyond
// that is cut. A null object gives an empty string.
VoskString GetObjectDescription(const NiObject* object)
{
    char buffer[200] = {};
    if (object) {
        NiTArray<char*> lines(8, 8);
        object->AppendDebugStrings(lines);
        std::size_t used = 0;
        for (unsigned int i = 0; i < lines.GetSize(); ++i) {
            char* line = lines.GetAt(i);
            if (line && used + 1 < sizeof(buffer)) {
                // The line break goes before every line but the first, which is told by used still
                // being 0.
                int n = std::snprintf(buffer + used, sizeof(buffer) - used, used ? "\n%s" : "%s", line);
                // snprintf returns the length it wanted, not what it wrote, so the sum is capped.
                // With 150 used and an 80-character line it returns 81, and used becomes 199, not
                // 231; later lines then find no room.
                if (n > 0)
                    used = std::min(sizeof(buffer) - 1, used + static_cast<std::size_t>(n));
            }
            // Outside the room test, because the lines belong to this function and those that no
            // longer fit must be freed too.
            delete[] line;
        }
    }
    return VoskString(buffer);
}

VoskString FormatPoint3(const NiPoint3& point)
{
    // Two decimals each: 1, -2.5, 0.333 gives [ 1.00, -2.50, 0.33 ].
    return VoskString::Format("[ %.*f, %.*f, %.*f ]", 2, point.x, 2, point.y, 2, point.z);
}

// Never null, so callers can test the first character. No copy is made: take one, as
// GetNodeUserText does, before removing the extra data.
const char* GetNodeUserTextPtr(const NiObject* object)
{
    NiStringExtraData* text = FirstStringExtraData(object);
    return text && text->GetValue() ? text->GetValue() : "";
}

VoskString GetNodeUserText(const NiObject* object) { return VoskString(GetNodeUserTextPtr(object)); }

CVoskSharedIni GetNodeSettings(const NiObject* object)
{
    return CVoskIniTextCache::Parse(GetNodeUserTextPtr(object));
}

VoskString GetNodeProperty(const NiObject* node, const char* section, const char* key,
                           const char* defaultValue)
{
    const char* text = GetNodeUserTextPtr(node);
    // A node without text gets the default straight away, with no parser built.
    if (!*text)
        return VoskString(defaultValue);
    CVoskUserDataParser parser(text);
    VoskString value;
    if (!parser.GetString(section, key, defaultValue, value))
        return VoskString(defaultValue);
    return value;
}

// Returns how many string entries were removed, counting the subtree when recursive. Extra data of
// other types stays.
unsigned int RemoveStringExtraData(NiObject* object, bool recursive)
{
    NiObjectNET* net = NiDynamicCast<NiObjectNET>(object);
    if (!net)
        return 0;
    unsigned int count = 0;
    // Searches from the head again each time, since the entry just found is gone from the list.
    while (NiStringExtraData* text = FirstStringExtraData(net)) {
        net->RemoveExtraData(text);
        ++count;
    }
    if (recursive) {
        if (NiNode* node = NiDynamicCast<NiNode>(object)) {
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
                if (NiAVObject* child = node->GetAt(i))
                    count += RemoveStringExtraData(child, true);
            }
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Finding

NiObject* FindObjectByNameFrom(NiObject* object, const char* name, int caseFlag)
{
    if (!object)
        return nullptr;
    if (NiObjectNET* net = NiDynamicCast<NiObjectNET>(object)) {
        // The object is tested before its children, so the result is the first match in
        // depth-first order, the start object included.
        if (NamesEqual(net->GetName(), name, caseFlag))
            return object;
    }
    if (NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            if (NiObject* found = FindObjectByNameFrom(node->GetAt(i), name, caseFlag))
                return found;
        }
    }
    return nullptr;
}

// Differs from FindObjectByNameFrom only in demanding that the start object is a NiObjectNET.
NiObject* FindObjectByName(NiObject* object, const char* name, int caseFlag)
{
    if (!NiIsKindOf<NiObjectNET>(object))
        return nullptr;
    return FindObjectByNameFrom(object, name, caseFlag);
}

// Adds every match in depth-first order and also searches below a match. The array is appended to,
// not emptied first.
void CollectObjectsByName(NiObject* object, const char* name, CVoskArray<NiPointer<NiObject>>& out,
                          int caseFlag)
{
    if (!object)
        return;
    if (NiObjectNET* net = NiDynamicCast<NiObjectNET>(object)) {
        if (NamesEqual(net->GetName(), name, caseFlag))
            out.Add(NiPointer<NiObject>(object));
    }
    if (NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            CollectObjectsByName(node->GetAt(i), name, out, caseFlag);
    }
}

NiNode* FindNodeByName(NiObject* root, const char* name)
{
    CVoskArray<NiPointer<NiObject>> found;
    // Compares with flag 1, where the geometry cache and LoadObjectFromNif pass 0. Only the first
    // match counts: if it is not a NiNode the result is null, even when a later match is one.
    CollectObjectsByName(root, name, found, 1);
    // The tree keeps the node alive once the collected references go.
    return found.IsEmpty() ? nullptr : NiDynamicCast<NiNode>(found[0].Get());
}

// ---------------------------------------------------------------------------
// Copying and structure

NiPointer<NiObject> CloneObject(NiObject* object)
{
    if (!object)
        return nullptr;
    const unsigned int mode = NiObject::GetCopyNameMode();
    // The mode is a static engine setting, so the old value is put back for other users of Copy.
    // Keeping names matters because objects in copies are looked up by name.
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiObject> copy = object->Copy();
    NiObject::SetCopyNameMode(mode);
    return copy;
}

// Null when the object is null or its copy is not a NiNode; such a copy is released on return.
NiPointer<NiNode> CloneNode(NiObject* object)
{
    NiPointer<NiObject> copy = CloneObject(object);
    return NiDynamicCast<NiNode>(copy.Get());
}

// Hands the same property objects to the target without cloning them, so a later change to one
// shows on both. Returns the number handed over.
unsigned int CopyProperties(NiAVObject* source, NiAVObject* target)
{
    if (!source || !target)
        return 0;
    // Attaching puts a property at the head of the list, so walk a snapshot.
    CVoskArray<NiPointer<NiProperty>> properties;
    for (NiTListIterator pos = source->GetPropertyList().GetHeadPos(); pos;)
        properties.Add(source->GetPropertyList().GetNext(pos));
    for (NiPointer<NiProperty>& property : properties)
        target->AttachProperty(property);
    return properties.GetSize();
}

bool DetachFromParent(NiAVObject* object)
{
    if (!object || !object->GetParent())
        return false;
    // The parent may hold the last reference, and this one keeps the object alive during the call.
    // It ends on return, so a caller that still needs the object must hold its own.
    NiPointer<NiAVObject> keep = object;
    object->GetParent()->DetachChild(object);
    return true;
}

// Loads the file anew and returns the first node of the given name, searched from the first
// top-level object. On failure out is left untouched and nothing is attached.
bool LoadObjectFromNif(const char* fileName, NiNode* parent, const char* objectName, NiPointer<NiNode>& out)
{
    NiStream stream;
    if (!stream.Load(fileName) || stream.GetObjectCount() == 0)
        return false;
    NiObjectNET* top = NiDynamicCast<NiObjectNET>(stream.GetObjectAt(0));
    NiNode* node = NiDynamicCast<NiNode>(FindObjectByNameFrom(top, objectName, 0));
    if (!node)
        return false;
    // Takes a reference before the local stream ends; without it a node with no parent would die
    // with the stream.
    out = node;
    if (parent)
        parent->AttachChild(node);
    // Runs after the attach, so the states are worked out with the node under its new parent.
    node->UpdateEffectState();
    node->UpdatePropertyState();
    node->Update(0.0f, true);
    return true;
}

// ---------------------------------------------------------------------------
// Walking

void WalkScene(NiObject* object, SceneWalkCallback callback, void* context, SceneWalkRecord* record)
{
    if (!object || !callback)
        return;
    // The walk holds the object while its subtree is walked: the callback may
    // detach it from its parent.
    NiPointer<NiObject> keep = object;
    // Set again for every object, so a callback that clears it skips only that object's subtree;
    // siblings are still walked.
    if (record)
        record->m_ucContinue = 1;
    // During the callback the path holds the ancestors only; the object is added afterwards, for
    // its children to see.
    callback(object, context, record);
    if (record) {
        // Returns before the object is put on the path, so no removal is due.
        if (!record->m_ucContinue)
            return;
        NiTArray<NiObject*>& path = record->m_kPath;
        const unsigned int used = path.GetSize();
        if (used >= path.GetAllocatedSize()) {
            const unsigned int capacity = path.GetAllocatedSize();
            // Doubles the room up to 1024 and adds 1024 at a time beyond that: 16 becomes 32, 4096
            // becomes 5120, and 0 becomes 1. The result is capped at 65535.
            const unsigned int step = capacity <= 1024 ? capacity : 1024;
            unsigned int grown = capacity + (step > 1 ? step : 1);
            path.SetCapacity(grown > 65535 ? 65535 : grown);
        }
        path.SetAtGrow(used, object);
    }
    if (NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            if (NiAVObject* child = node->GetAt(i))
                WalkScene(child, callback, context, record);
        }
    }
    // Takes off the entry added above, so that the next sibling sees the same ancestors. The size
    // test covers a path emptied by a callback.
    if (record && record->m_kPath.GetSize())
        record->m_kPath.RemoveAt(record->m_kPath.GetSize() - 1);
}

// Orders geometries by the address of their model data, so two that share one data block count as
// equal and only the first is kept. The set stores bare pointers: the geometries must outlive it,
// and their model data must not be swapped while they are in it.
GeometryDataSet::GeometryDataSet()
    : CVoskSortedArray<NiGeometry*>([](NiGeometry* const& a, NiGeometry* const& b) -> std::int32_t {
          const NiGeometryData* da = a->GetModelData();
          const NiGeometryData* db = b->GetModelData();
          return da < db ? -1 : da > db ? 1 : 0;
      })
{
}

unsigned int GeometryDataSet::AddGeometry(NiNode* node)
{
    if (!node)
        return 0;
    // Counts new entries only, so adding the same tree twice returns 0 the second time.
    unsigned int inserted = 0;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (NiNode* inner = NiDynamicCast<NiNode>(child)) {
            inserted += AddGeometry(inner);
        } else if (NiGeometry* geometry = NiDynamicCast<NiGeometry>(child)) {
            bool found = false;
            // When nothing equal is found, the position returned is where the geometry has to go
            // to keep the order.
            std::int32_t pos = Find(geometry, &found);
            if (!found && InsertAt(static_cast<std::uint32_t>(pos), 1, geometry))
                ++inserted;
        }
    }
    return inserted;
}

// ---------------------------------------------------------------------------
// Geometry

NiPointer<NiTriShape> MergeTriShapes(const NiTArray<NiTriShape*>& shapes, unsigned int flags)
{
    const unsigned int count = shapes.GetSize();
    NiTriShape* first = count ? shapes.GetAt(0) : nullptr;
    if (!first)
        return nullptr;
    // Totals in 32 bits: a merge past the 16-bit limits is refused rather than
    // wrapped.
    std::uint32_t vertices = 0;
    std::uint32_t triangles = 0;
    // A null shape or missing data anywhere refuses the whole merge, before anything is allocated.
    // The copy loop below relies on that and does not check again.
    for (unsigned int s = 0; s < count; ++s) {
        NiTriShape* shape = shapes.GetAt(s);
        if (!shape)
            return nullptr;
        NiTriShapeData* data = static_cast<NiTriShapeData*>(shape->GetModelData());
        if (!data)
            return nullptr;
        vertices += data->GetVertexCount();
        triangles += data->GetTriangleCount();
    }
    // Indices and counts are 16 bits wide. Two shapes of 40000 vertices give 80000 and are
    // refused, while a merge without triangles is allowed.
    if (vertices == 0 || vertices > 65535 || triangles > 65535)
        return nullptr;

    // The first shape decides which arrays the result has. If it has no normals, those of later
    // shapes are dropped; if it has them, a shape without them contributes zeros.
    NiTriShapeData* firstData = static_cast<NiTriShapeData*>(first->GetModelData());
    const bool positions = !firstData->ArePositionsWithheld() && firstData->GetVertices();
    const bool normals = (flags & MERGE_NORMALS) && firstData->GetNormals();
    const std::uint16_t sets =
        (flags & MERGE_TEXTURES) && firstData->GetTextures() ? firstData->GetTextureSets() : 0;
    const bool colors = (flags & MERGE_COLORS) && firstData->GetColors();

    NiPoint3* position = positions ? new NiPoint3[vertices]() : nullptr;
    NiPoint3* normal = normals ? new NiPoint3[vertices]() : nullptr;
    // One block holds all sets one after another, each as long as the merged vertex count.
    NiPoint2* texture = sets ? new NiPoint2[std::size_t(vertices) * sets]() : nullptr;
    NiColorA* color = colors ? new NiColorA[vertices] : nullptr;
    if (color) {
        for (std::uint32_t v = 0; v < vertices; ++v)
            color[v] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    }
    std::uint16_t* list = triangles ? new std::uint16_t[std::size_t(triangles) * 3] : nullptr;

    // Base is the first vertex of the current shape in the merged arrays, and index the next free
    // place in the triangle list.
    std::uint32_t base = 0;
    std::uint32_t index = 0;
    for (unsigned int s = 0; s < count; ++s) {
        NiTriShapeData* data = static_cast<NiTriShapeData*>(shapes.GetAt(s)->GetModelData());
        const std::uint16_t n = data->GetVertexCount();
        if (position && data->GetVertices() && !data->ArePositionsWithheld())
            std::memcpy(position + base, data->GetVertices(), n * sizeof(NiPoint3));
        if (normal && data->GetNormals())
            std::memcpy(normal + base, data->GetNormals(), n * sizeof(NiPoint3));
        // Shapes without colours or texture coordinates leave their share zero.
        if (color && data->GetColors())
            std::memcpy(color + base, data->GetColors(), n * sizeof(NiColorA));
        for (std::uint16_t set = 0; set < sets; ++set) {
            // Skips whole sets first, then the earlier shapes. With 100 vertices in all, set 1 of
            // a shape at base 40 starts at 140.
            if (const NiPoint2* source = data->GetTextureSet(set))
                std::memcpy(texture + std::size_t(set) * vertices + base, source, n * sizeof(NiPoint2));
        }
        const std::uint16_t* source = data->GetTriList();
        const std::uint32_t indices = std::uint32_t(data->GetTriangleCount()) * 3;
        // Local indices are moved to the shape's place in the merged arrays: index 2 of a shape at
        // base 40 becomes 42.
        for (std::uint32_t i = 0; i < indices && source; ++i)
            list[index++] = static_cast<std::uint16_t>(source[i] + base);
        // A shape whose list is shorter than its count leaves degenerate
        // triangles, dropped below.
        for (std::uint32_t i = source ? indices : 0; i < indices; ++i)
            list[index++] = static_cast<std::uint16_t>(base);
        base += n;
    }

    // The shape takes the arrays as given, so they are not freed here.
    NiPointer<NiTriShape> merged =
        new NiTriShape(static_cast<std::uint16_t>(vertices), position, normal, color, texture,
                       static_cast<std::uint16_t>(triangles), list);
    merged->GetModelData()->SetTextureSets(sets);
    // Both steps work on vertex positions, so they are left out when the result has none.
    if (position) {
        merged->MergeDuplicateVertices();
        merged->RemoveDegenerateTriangles();
    }
    // Only the first shape's properties are used; those of the others are ignored.
    if (flags & MERGE_PROPERTIES)
        CopyProperties(first, merged);
    return merged;
}

NiPointer<NiTriShape> MergeTriShapesAll(const NiTArray<NiTriShape*>& shapes)
{
    // Sets every flag bit except the lowest.
    return MergeTriShapes(shapes, ~1u);
}

// Looks at the object's own controllers and at those of the properties attached directly to it.
// Properties of parent nodes are not searched.
bool HasUVController(const NiAVObject* object)
{
    if (!object)
        return false;
    if (HasControllerNamed(object, "NiUVController"))
        return true;
    const NiAVObject::PropertyList& properties = object->GetPropertyList();
    for (NiTListIterator pos = properties.GetHeadPos(); pos;) {
        NiProperty* property = properties.GetNext(pos);
        if (property && HasControllerNamed(property, "NiUVController"))
            return true;
    }
    return false;
}

// The result says whether the geometry qualifies, and it is true even without a renderer, so a
// null renderer gives a plain test. Geometry with a UV controller is turned down because its
// texture coordinates change over time.
bool MarkStaticTriGeometry(NiGeometry* geometry, NiRenderer* renderer)
{
    if (!geometry || HasUVController(geometry))
        return false;
    if (!NiIsKindOf<NiTriShape>(geometry) && !NiIsKindOf<NiTriStrips>(geometry))
        return false;
    NiTriBasedGeomData* data = NiDynamicCast<NiTriBasedGeomData>(geometry->GetModelData());
    // Positions must be present and readable, and there must be at least one vertex and one
    // triangle, before the renderer is told.
    if (!data || data->ArePositionsWithheld() || !data->GetVertices())
        return false;
    if (data->GetVertexCount() == 0 || data->GetTriangleCount() == 0)
        return false;
    if (renderer)
        renderer->MarkGeometryChanged(geometry, 1, 0, 0, 0);
    return true;
}

// Counts the qualifying geometries below the node.
unsigned int MarkStaticTriGeometryTree(NiNode* node, NiRenderer* renderer)
{
    if (!node)
        return 0;
    unsigned int count = 0;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (NiNode* inner = NiDynamicCast<NiNode>(child))
            count += MarkStaticTriGeometryTree(inner, renderer);
        else if (NiGeometry* geometry = NiDynamicCast<NiGeometry>(child))
            count += MarkStaticTriGeometry(geometry, renderer) ? 1 : 0;
    }
    return count;
}

// The limit is exclusive: a parentless node with 100 children is not large, one with 101 is.
bool IsLargeRootNode(const NiNode* node) { return node && !node->GetParent() && node->GetChildCount() > 100; }

// ---------------------------------------------------------------------------
// Tests and bit slots

bool IsSphereOutsideAnyPlane(const NiCamera* camera, const NiBound& sphere)
{
    if (!camera)
        return false;
    for (unsigned int i = camera->GetPlaneCount(); i-- > 0;) {
        // The signed distance is negative on the outer side. With radius 2, a centre at -2 is
        // outside, since touching counts, and one at -1.5 is not. False does not prove the sphere
        // visible, as only single planes are tested.
        if (camera->GetPlane(i).Distance(sphere.m_kCenter) <= -sphere.m_fRadius)
            return true;
    }
    return false;
}

// Both pointers must give four floats. Each component is tested by itself and the limit is
// inclusive: differences of 0.25 in all four pass a tolerance of 0.25, although the distance is
// 0.5.
bool VectorsNearlyEqual4(const float* a, const float* b, float tolerance)
{
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

// Angle in radians between the x and y parts; z is ignored.
float SignedAngle2D(const NiPoint3& a, const NiPoint3& b)
{
    const NiPoint3 u = Unit(NiPoint3(a.x, a.y, 0.0f));
    const NiPoint3 v = Unit(NiPoint3(b.x, b.y, 0.0f));
    // Rounding can carry the dot product of equal directions past 1.
    float cosine = u.Dot(v);
    cosine = cosine > 1.0f ? 1.0f : cosine < -1.0f ? -1.0f : cosine;
    const float angle = std::acos(cosine);
    // acos has no sign, so the cross product supplies it: negative when b lies counterclockwise
    // from a. From (1, 0) to (0, 1) the cross product is 1 and the result -pi / 2; opposite
    // directions give 0 and so +pi.
    return a.x * b.y - a.y * b.x > 0.0f ? -angle : angle;
}

// Moves the owner's set bits into the word and clears the word's other bits within the slot count.
// With three slots, mask 101 and word 010, the word becomes 101, the mask 0 and the counter rises
// by 2.
void TransferBitMask(BitSlotOwner& owner, std::uint32_t& word)
{
    // Capped at 32, since shifting a 32-bit value by 32 is undefined. Bits at or above the slot
    // count stay as they were in both words.
    const unsigned int n = owner.m_uiSlotCount < 32 ? owner.m_uiSlotCount : 32;
    for (unsigned int i = 0; i < n; ++i) {
        const std::uint32_t bit = 1u << i;
        if (owner.m_uiMask & bit) {
            word |= bit;
            owner.m_uiMask &= ~bit;
            ++owner.m_uiCounter;
        } else {
            word &= ~bit;
        }
    }
}

// Makes the owner's mask equal to the word within the slot count. The counter falls for each bit
// set and rises for each bit cleared, the same direction as in TransferBitMask.
void SyncBitMask(BitSlotOwner& owner, std::uint32_t word)
{
    const unsigned int n = owner.m_uiSlotCount < 32 ? owner.m_uiSlotCount : 32;
    for (unsigned int i = 0; i < n; ++i) {
        const std::uint32_t bit = 1u << i;
        // Equal bits must be skipped, or the counter would drift on repeated calls. Mask 011 and
        // word 110 change two bits, one each way, so the counter ends unchanged.
        if ((word & bit) == (owner.m_uiMask & bit))
            continue;
        if (word & bit) {
            owner.m_uiMask |= bit;
            --owner.m_uiCounter;
        } else {
            owner.m_uiMask &= ~bit;
            ++owner.m_uiCounter;
        }
    }
}

// ---------------------------------------------------------------------------
// Node text variables

namespace {

// The number formed by the first digits of the name; -1 without a digit.
int NameNumber(const char* name)
{
    if (!name)
        return -1;
    const char* p = name;
    // Skips to the first digit; the scan below stops at the next non-digit, so Door12_3 gives 12.
    while (*p && (*p < '0' || *p > '9'))
        ++p;
    if (!*p)
        return -1;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capped inside the loop, so even a very long run of digits cannot overflow the wider
        // type.
        if (value > 2147483647LL)
            value = 2147483647LL;
    }
    return static_cast<int>(value);
}

int ExpandNode(NiNode* node, CVoskIniVariableDefinition* variables, bool recursive, int* unresolved)
{
    int replaced = 0;
    CVoskRCPtr<CVoskIniVariable> number =
        new CVoskIniVariable("NodeNameNumber", VoskString::Format("%d", NameNumber(node->GetName())));
    // The variable exists only while this node's text is expanded. It is removed before the
    // children are visited, so each node sees the number from its own name.
    variables->AddVariable(number.Get());
    // A copy, since the extra data it comes from may be removed below.
    VoskString text = GetNodeUserText(node);
    int missing = 0;
    const int made = text.IsEmpty() ? 0 : variables->Expand(text, &missing);
    variables->RemoveVariable(number.Get());
    // Added to, not set, so the caller must start the total at a known value.
    if (unresolved)
        *unresolved += missing;
    // Untouched text stays as it is. Otherwise all string entries of this node are replaced by a
    // single one with the expanded text.
    if (made > 0) {
        RemoveStringExtraData(node, false);
        node->AddExtraData(new NiStringExtraData(text.GetChars()));
        replaced += made;
    }
    if (recursive) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            // Only child nodes are followed; texts on geometry and other leaf objects are not
            // expanded.
            if (NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                replaced += ExpandNode(child, variables, true, unresolved);
        }
    }
    return replaced;
}

} // namespace

// Returns the number of replacements made. With a null node or null variables it returns 0 and
// leaves unresolved unchanged.
int ExpandNodeTextVariables(NiNode* node, CVoskIniVariableDefinition* variables, bool recursive,
                            int* unresolved)
{
    if (!node || !variables)
        return 0;
    return ExpandNode(node, variables, recursive, unresolved);
}
