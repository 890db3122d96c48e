// Scene files the project's own save writes, for the tests that mutate scenes
// and as fuzzing seeds: one object of every registered class on its own, and
// a few graphs that use many classes together.
#pragma once

#include <string>
#include <vector>

namespace testscenes {

struct Scene {
    std::string name;
    std::string bytes;
};

// Registers the engine classes first. Scenes whose save fails are left out.
std::vector<Scene> MakeTestScenes();

} // namespace testscenes
