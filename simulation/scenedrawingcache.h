#ifndef SIMULATION_SCENEDRAWINGCACHE_H
#define SIMULATION_SCENEDRAWINGCACHE_H

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "simulation/cassettescene.h"

namespace Simulation {

// The last few drawings of scenes, by everything in the scene but its noise:
// tests and the simulated instrument draw the same scene again and again, and
// drawing one takes far longer than adding its noise.
class SceneDrawingCache
{
public:
    enum class Stage { Shapes, Frame, Reflectance };

    struct Drawing
    {
        SceneTruth truth;
        cv::Mat canvas; // shared with the cache: read only
    };

    explicit SceneDrawingCache(size_t capacity);

    // Drops the oldest drawings beyond the new capacity; 0 keeps none.
    void setCapacity(size_t capacity);

    // The scene's drawing at that stage: kept from an earlier call, else made
    // by draw (outside the lock, so threads draw different scenes at once) and kept.
    Drawing drawing(Stage stage, const CassetteScene& scene, const std::function<Drawing()>& draw);

    // Every field that changes a drawing; the seed and the noise do not.
    static std::string key(Stage stage, const CassetteScene& scene);

private:
    bool find(const std::string& key, Drawing& drawing);
    void trim();

    size_t m_capacity;
    std::mutex m_mutex;
    std::list<std::pair<std::string, Drawing>> m_entries; // most recent first
};

} // namespace Simulation

#endif // SIMULATION_SCENEDRAWINGCACHE_H
