#ifndef KT7TEST_SCENESETTLE_H
#define KT7TEST_SCENESETTLE_H

class QQuickItem;
class QQuickWindow;

namespace KT7Test {

// What a picture of a scene waits for: no image or loader of the window
// still loading, and then one more frame drawn, so that the picture shows
// the scene as a person would see it.
class SceneSettle
{
public:
    // False when the window did not settle within the shared ceiling.
    static bool wait(QQuickWindow* window);

private:
    static bool anyLoading(const QQuickItem* item);
    static bool frameSwapped(QQuickWindow* window);
};

} // namespace KT7Test

#endif // KT7TEST_SCENESETTLE_H
