#include "app/ClientScene.h"

#include "assets/AssetComponents.h"
#include "assets/Loader.h"
#include "assets/LoadingScreen.h"
#include "assets/SpritePlayerImage.h"
#include "assets/SpritePlayerRenderer.h"
#include "core/Main.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiComponents.h"
#include "gui/GUINode.h"
#include "gui/GuiComponents.h"
#include "settings/PropsImpl.h"
#include "world/WorldCamera.h"

namespace norvash {

namespace {

void Stretch(SceneObject& object)
{
    Rect& rect = object.GetRect();
    rect.anchorMin = { 0, 0 };
    rect.anchorMax = { 1, 1 };
    rect.pivot = { 0.5f, 0.5f };
    rect.anchoredPosition = { 0, 0 };
    rect.sizeDelta = { 0, 0 };
}

} // namespace

void ClientScene::Register()
{
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
    RegisterAssetComponents();
    RegisterGuiComponents();
    Scene::Register(kName, &ClientScene::Build);
}

void ClientScene::Build()
{
    // The world camera looks along +z from its fixed distance.
    SceneObject& cameraObject = Scene::CreateObject("WorldCamera");
    cameraObject.transform.localPosition = { 0, 0, PropsImpl::cameraDistance };
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.MakeMain();
    WorldCamera& worldCamera = cameraObject.AddComponent<WorldCamera>();

    // The canvas: its own object carries the root node. The top-level nodes live in a content
    // object of their own, so that no message can reach the loading screen beside it.
    SceneObject& canvasObject = Scene::CreateObject("Canvas");
    Stretch(canvasObject);
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    GUINode& root = canvasObject.AddComponent<GUINode>();
    SceneObject& nodes = canvasObject.AddChild("Nodes");
    Stretch(nodes);
    root.contentNode = Handle<SceneObject>(&nodes);

    // The loading screen covers the canvas and keeps itself above the nodes the server adds.
    SceneObject& loadingObject = canvasObject.AddChild("LoadingScreen");
    Stretch(loadingObject);
    UIImage& backdrop = loadingObject.AddComponent<UIImage>();
    backdrop.color = Color { 0.07f, 0.08f, 0.11f, 1 };
    SceneObject& spinnerObject = loadingObject.AddChild("Animation");
    spinnerObject.GetRect().sizeDelta = { 256, 256 };
    UIImage& spinnerImage = spinnerObject.AddComponent<UIImage>();
    spinnerImage.preserveAspect = true;
    auto& fg = spinnerObject.AddComponent<SpritePlayerImage>();
    fg.image = Handle<UIImage>(&spinnerImage);
    auto& loadingScreen = loadingObject.AddComponent<LoadingScreen>();
    loadingScreen.fg = Handle<SpritePlayerImage>(&fg);
    // Under the animation: why the run ended, when it ended in failure (Main::QuitFor).
    SceneObject& reasonObject = loadingObject.AddChild("Reason");
    Rect& reasonRect = reasonObject.GetRect();
    reasonRect.anchorMin = { 0, 0.5f };
    reasonRect.anchorMax = { 1, 0.5f };
    reasonRect.pivot = { 0.5f, 1 };
    reasonRect.anchoredPosition = { 0, -160 };
    reasonRect.sizeDelta = { -64, 200 };
    UIText& reasonText = reasonObject.AddComponent<UIText>();
    reasonText.fontSize = 36;
    reasonText.alignment = TextAnchor::UpperCenter;
    reasonText.color = Color { 0.95f, 0.96f, 0.98f, 1 };
    reasonText.raycastTarget = false;

    SceneObject& voiceObject = Scene::CreateObject("Voice");
    AudioSource& voice = voiceObject.AddComponent<AudioSource>();

    Loader::loadingScreen = Handle<LoadingScreen>(&loadingScreen);
    SpritePlayerRenderer::defaultMaterial = Material::Default();
    PropsImpl::canvas = Handle<Canvas>(&canvas);
    PropsImpl::camera = Handle<Camera>(&camera);

    // Main last: it starts the client as it wakes, so everything it refers to must be there.
    auto main = std::make_unique<Main>();
    main->worldCamera = Handle<WorldCamera>(&worldCamera);
    main->loadingScreen = Handle<LoadingScreen>(&loadingScreen);
    main->canvas = Handle<Canvas>(&canvas);
    main->audioSource = Handle<AudioSource>(&voice);
    main->reasonText = Handle<UIText>(&reasonText);
    main->defaultMaterial = Material::Default();
    main->hideBigMaterial = Material::FadeBilinear();
    main->hideSmallMaterial = Material::FadePoint();
    Scene::CreateObject("Main").AddComponent(std::move(main));
}

} // namespace norvash
