#pragma once
// The cross-promotion handler: downloads the catalogue of the publisher's other apps, caches it with
// one icon per app in the data folder, lists the apps not installed on the device, and shows one of
// them at a time in the promotion dialog. One handler lives on an object of the first scene, kept
// across loads; the ad facade reaches it through instance().
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ws {

class AdScreenHandler;
class Image;
class Text;
class Button;
struct Picture;

// The promotion dialog's view.
class ItemView : public Behaviour {
public:
    Handle<Image> icon;
    Handle<Text> appName;
    Handle<Button> btn;
};

class Cross_Promo_Handler : public Behaviour {
public:
    // One promoted app; each property is absent when the catalogue lacks its key.
    struct AppItem {
        std::optional<std::string> AppTitle;
        std::optional<std::string> Image_1_Url;
        std::optional<std::string> Id;
        void Print() const;
    };

    // One parsed catalogue.
    struct MoreAppsDescriptor {
        int AppsCount = 0;
        int Version = 0; // kept, never compared
        std::vector<AppItem> Items;
        void Print() const;
    };

    // Data of the app on show.
    struct ItemContainer {
        std::shared_ptr<const Picture> iconPicture;
        std::string appName;
        std::function<void()> btnAction; // nothing sets or calls it
    };

    // Runs a target routine on behalf of an owner and keeps the last value it yielded.
    class RoutineWithData {
    public:
        RoutineWithData(Behaviour& owner, Routine target);
        RoutineHandle coroutine; // the running Run
        const std::any& result() const { return state_->result; }

    private:
        struct State {
            Behaviour* owner = nullptr;
            Routine target;
            std::any result;
        };
        static Routine Run(std::shared_ptr<State> s);
        std::shared_ptr<State> state_;
    };

    static constexpr const char* KEY_VERSION = "Version";
    static constexpr const char* KEY_APPLIST = "AppsList";
    static constexpr const char* KEY_IOS = "-iOS";
    static constexpr const char* KEY_ANDROID = "-Android";
    static constexpr const char* kCacheFile = "Vellard_MoreApps.json";

    // Scene data. An empty configFileUrl takes the setting promo.catalogue_url.
    bool logOn = false;
    std::string configFileUrl;
    Handle<ItemView> ItemView_;
    Handle<AdScreenHandler> AdScreenHandler_;

    // Catalogue state.
    std::optional<MoreAppsDescriptor> _currentDesc;
    static inline bool _updatesChecked = false; // one refresh per run

    // Page state.
    std::optional<ItemContainer> itemData;
    std::optional<std::string> id;
    int index_of_promo = -1;
    int index_Not_installed_Apps = -1;
    std::vector<int> Not_installed_Apps;
    bool is_app_installed = false;
    // Promotions allowed: follows the mediation network's rewarded-video availability reports.
    static inline bool _start_My_cp = false;

    // The first handler: the one in _instance while it lives, else the first found in the loaded
    // scenes (never a new one).
    static Cross_Promo_Handler* instance();

    void onCreate() override;
    void onStart() override;

    void Show_My_Cross_Promo(bool is_random_order);
    void _Cross_Promo_Button_Click();
    void getBtnAction();
    bool CheckAppInstallation(const std::string& bundleId);
    Routine updateUI(bool forceReplace);

    static AppItem parseItem(const nlohmann::json& node);
    static std::optional<MoreAppsDescriptor> parseResponse(const std::string& json);
    void loadConfig();
    void checkForUpdates();
    Routine DownloadJsonDescriptor();
    Routine updateMoreAppsPage(std::string responseJson);
    Routine downloadImage(int index);

    // The cache files in the data folder.
    static std::filesystem::path cachePath();
    static std::filesystem::path iconPath(int index);
    // App i's icon decoded at its own size; none when the file is missing or not a usable PNG.
    static std::shared_ptr<const Picture> iconPicture(int index);
    // The URL the catalogue is fetched from (relative file:// URLs resolved against the game's folder).
    std::string catalogueUrl() const;

    // Back to a fresh run's class-wide state (tests).
    static void resetForNewRun();

private:
    static inline Handle<Cross_Promo_Handler> _instance;
};

void registerPromoTypes();

} // namespace ws
