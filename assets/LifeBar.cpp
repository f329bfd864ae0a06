/*
 * Set sizes the bar and restarts a countdown; Update runs it down and destroys the component's
 * object below zero.
 */
#include "assets/LifeBar.h"

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"

namespace norvash {

void LifeBar::Set(int value)
{
    if (SceneObject* target = bar.Get())
        target->GetRect().sizeDelta.x = static_cast<float>(value) * 0.64f;
    time = 10;
}

void LifeBar::Update()
{
    time -= Time::DeltaTime();
    if (time < 0)
        Object().Destroy();
}

} // namespace norvash
