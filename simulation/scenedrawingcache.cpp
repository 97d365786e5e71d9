/*
 * Keeps recent scene drawings in a list ordered most recent first, looked up by a byte string
 * built from every scene field that changes a drawing. drawing() first searches under the mutex
 * and moves a hit to the front. On a miss it draws without the lock, then inserts the result at
 * the front and trims the tail to capacity.
 */
#include "simulation/scenedrawingcache.h"

#include <cstring>
#include <type_traits>

namespace Simulation {

namespace {

// A field added to a scene must be added to its key too, or two scenes that
// differ only in it would share a drawing.
static_assert(sizeof(CassetteScene) == 304 && sizeof(SceneCode) == 88 && sizeof(SceneLine) == 32
                  && sizeof(SceneLane) == 40 && sizeof(SceneRectangle) == 24 && sizeof(ScenePatch) == 20,
              "a scene field changed: update SceneDrawingCache::key");

class KeyWriter
{
public:
    // Appends the value's in-memory bytes with no separator; each field's type has a fixed size,
    // so fields line up the same way in every key.
    template<typename T>
    KeyWriter& operator<<(const T& value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "plain values only");
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_key.append(bytes, sizeof(T));
        return *this;
    }
    // The length goes first, so that text "ab" followed by a number cannot produce the same bytes
    // as text "a" followed by other values.
    KeyWriter& operator<<(const std::string& text)
    {
        *this << text.size();
        m_key += text;
        return *this;
    }
    KeyWriter& operator<<(const cv::Size& size) { return *this << size.width << size.height; }
    KeyWriter& operator<<(const cv::Rect& rect) { return *this << rect.x << rect.y << rect.width << rect.height; }
    KeyWriter& operator<<(const cv::Point2d& point) { return *this << point.x << point.y; }
    KeyWriter& operator<<(const cv::RotatedRect& rect)
    {
        return *this << rect.center.x << rect.center.y << rect.size.width << rect.size.height << rect.angle;
    }

    std::string take() { return std::move(m_key); }

private:
    std::string m_key;
};

} // namespace

SceneDrawingCache::SceneDrawingCache(size_t capacity)
    : m_capacity(capacity)
{
}

SceneDrawingCache::Drawing SceneDrawingCache::drawing(Stage stage, const CassetteScene& scene,
                                                      const std::function<Drawing()>& draw)
{
    const std::string sceneKey = key(stage, scene);
    // find copies the entry out under the lock; the cv::Mat header is copied, but its pixels stay
    // shared with the cache.
    Drawing drawn;
    if (find(sceneKey, drawn))
        return drawn;
    // draw runs unlocked, so two threads that miss on the same key both draw it and both insert;
    // find then returns the one nearer the front.
    drawn = draw();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.emplace_front(sceneKey, drawn);
    // With capacity 0 the new entry is dropped at once: the drawing is returned but never kept.
    trim();
    return drawn;
}

void SceneDrawingCache::setCapacity(size_t capacity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capacity = capacity;
    trim();
}

void SceneDrawingCache::trim()
{
    while (m_entries.size() > m_capacity)
        m_entries.pop_back();
}

bool SceneDrawingCache::find(const std::string& key, Drawing& drawing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->first == key) {
            // splice relinks the node without invalidating entry, so reading through entry
            // afterwards still works.
            m_entries.splice(m_entries.begin(), m_entries, entry);
            drawing = entry->second;
            return true;
        }
    }
    return false;
}

std::string SceneDrawingCache::key(Stage stage, const CassetteScene& scene)
{
    KeyWriter key;
    // Each vector's size goes in before its elements: two lanes of one line each give a different
    // key from one lane of two lines.
    key << stage << scene.frameSize << scene.background << scene.drawerBandTop << scene.drawerGray;
    key << scene.drawDisc << scene.discCentre << scene.discRadius << scene.discGray;
    key << scene.drawGrayTarget << scene.grayTargetRect << scene.grayTargetGray << scene.patches.size();
    for (const ScenePatch& patch : scene.patches)
        key << patch.rect << patch.gray;
    key << scene.drawCassette << scene.cassetteCentre << scene.cassetteSize << scene.cassetteAngle
        << scene.cassetteGray << scene.window << scene.windowGray << scene.membrane << scene.membraneGray;
    key << scene.lanes.size();
    for (const SceneLane& lane : scene.lanes) {
        key << lane.rect << lane.lines.size();
        for (const SceneLine& line : lane.lines)
            key << line.centre << line.depth << line.flatWidth << line.sigma;
    }
    key << scene.codes.size();
    for (const SceneCode& code : scene.codes) {
        key << code.format << code.text << code.moduleSize << code.quietModules << code.extraLabelModules
            << code.onCassette << code.centre << code.angle << code.black << code.white;
    }
    key << scene.rectangles.size();
    for (const SceneRectangle& rectangle : scene.rectangles)
        key << rectangle.rect << rectangle.gray;
    // seed and noiseSigma are left out, so scenes that differ only in noise share one drawing.
    key << scene.blurSigma << scene.lighting << scene.lightingEdgeFactor;
    return key.take();
}

} // namespace Simulation
