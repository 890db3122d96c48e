// Scene-node chores the front-end screens share: showing a picture on a
// control's node, updating a node after its properties or children changed,
// showing a control, and reading the id lists of the main settings file.
#pragma once

#include "foundation/VoskArray.h"

#include <cstdint>

class CVoskMenuControlField;
class NiAVObject;
class NiTexturingProperty;

// The node's texturing property replaced by picture (none when null), then
// the node updated.
void AppSetNodePicture(NiAVObject* node, NiTexturingProperty* picture);
// Transforms, properties and effects of the node and below brought up to
// date.
void AppUpdateNode(NiAVObject* node);
// The field's control shown or hidden (nothing without one).
void AppShowField(const CVoskMenuControlField& field, bool shown);
// The comma-separated ids of the main settings file's section and key
// (empty when either is missing).
CVoskArray<std::int32_t> AppMainSettingsIds(const char* section, const char* key);
