// Shared set-up of the fuzz targets that build cars from generated models:
// the engine's classes and a data folder with default vehicle options, a
// race level over a scene root with the vehicle types, and a lamp shape
// carrying a base texture as glowing lamps do.
#pragma once

#include "FuzzCommon.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/RaceGameLevel.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"

#include <string>

// Registers the engine's classes, makes the target's data folder (with a
// data/vehicle folder) and resets the vehicle options; returns the folder.
inline std::string FuzzVehicleInitialize(const char* target)
{
    NiRegisterEngineClasses();
    std::string folder = FuzzDataFolder(target, "data/vehicle");
    EditGlobalVehicleOptions() = GlobalVehicleOptions();
    return folder;
}

// A model node under parent, carrying its settings text when there is one.
inline NiNode* FuzzTextNode(const char* name, const std::string& text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    parent->AttachChild(node);
    return node;
}

// A race level over that scene root with the vehicle types registered.
inline CVoskRCPtr<CRaceGameLevel> FuzzVehicleLevel(NiNode* root)
{
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    RegisterVehicleTypes(level.Get());
    return level;
}

// A small lamp shape with a base texture.
inline NiTriShape* FuzzLampShape()
{
    NiTriShape* shape = MakeCubeShape(0.5f);
    auto* maps = new NiTexturingProperty;
    maps->SetBaseTexture(NiSourceTexture::Create("lamp.tga"));
    shape->AttachProperty(maps);
    return shape;
}
