/*
 * Keeps a catalogue of apps on disk and turns it into the promotion on show. With a cached
 * catalogue, onStart parses it and runs updateUI, which launches the download at its end; without
 * one, the download comes first and runs updateUI itself. That pass fetches icons and collects the
 * apps not installed in Not_installed_Apps, from which Show_My_Cross_Promo picks once _start_My_cp
 * is set. Catalogue positions, not app ids, tie together that list, the icon file names and
 * _currentDesc, so replacing the catalogue changes what an older position means. Picking fills
 * itemData and id, and the button click opens the store page for id.
 */
#include "game/promo/cross_promo_handler.h"

#include "engine/core/json_file.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/net/http.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/picture.h"
#include "engine/ui/text.h"
#include "game/ads/ad_screen_handler.h"
#include "game/ads/ad_singleton.h"
#include "game/play/catalogue.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace ws {

namespace fs = std::filesystem;

namespace {

// Returns a reference to the string inside the argument or to a static empty one, so the result
// must not outlive the optional passed in.
const std::string& orEmpty(const std::optional<std::string>& s) {
    static const std::string empty;
    return s ? *s : empty;
}

// A missing, zero or negative setting falls back, so 0 cannot be used to mean "no limit":
// promo.icon_max_bytes = 0 still gives 1048576.
std::size_t capSetting(const char* key, std::size_t fallback) {
    auto& st = Settings::get();
    if (!st.has(key)) return fallback;
    int v = st.getInt(key);
    return v > 0 ? std::size_t(v) : fallback;
}

// A store package name as the store knows them: letters, digits and underscores in dot-separated
// parts that start with a letter. Anything else never reaches the URL opener.
bool isPlainPackageName(const std::string& id) {
    if (id.empty() || id.size() > 255) return false;
    // True at the beginning and after each dot, when a letter must follow. So ".a" and "a..b" fail
    // at the dot, "a.1b" fails at the digit, and "a.b_1" passes.
    bool partStart = true;
    for (char c : id) {
        if (c == '.') {
            if (partStart) return false;
            partStart = true;
            continue;
        }
        // Explicit ranges keep the test independent of the locale; bytes outside ASCII match
        // neither range and are refused.
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (partStart && !letter) return false;
        if (!letter && !digit && c != '_') return false;
        partStart = false;
    }
    // Still at a part start here means the name ended in a dot, as in "com.app.".
    return !partStart;
}

// Downloaded text shown in a log line: printable ASCII only, and not too much of it.
std::string printable(const std::string& s) {
    std::string out;
    // Line breaks and other control characters become '?', so downloaded text cannot start a log
    // line of its own. Bytes above 0x7e fail the test whether char is signed or not.
    for (char c : s.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return s.size() > 80 ? out + "..." : out;
}

std::mt19937& promoRandom() {
    static std::mt19937 rng(20240917u); // seeded: runs repeat, log for log
    return rng;
}

std::optional<std::string> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // Streaming an empty file sets failbit on ss, but str() still returns an empty string, so only
    // a file that cannot be opened gives nullopt.
    ss << in.rdbuf();
    return ss.str();
}

// Reads a member that must be a string when present; null counts as absent.
std::optional<std::string> stringMember(const nlohmann::json& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || it->is_null()) return std::nullopt;
    // Caught in parseResponse, outside the loop over the entries, so one field of the wrong type
    // refuses the whole catalogue.
    if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not a string");
    return it->get<std::string>();
}

} // namespace

// ---- records ---------------------------------------------------------------------------------

void Cross_Promo_Handler::AppItem::Print() const {
    Log::info("Title: " + orEmpty(AppTitle) + ", icon url: " + orEmpty(Image_1_Url) + ", id: " + orEmpty(Id));
}

void Cross_Promo_Handler::MoreAppsDescriptor::Print() const {
    Log::info("Version: " + std::to_string(Version) + ", AppsCount: " + std::to_string(AppsCount));
}

// The state is shared with the Run coroutine, which holds its own reference and can still store a
// result after this object is gone. Owner and target must be filled in before Run starts, because
// Run reads both from the state.
Cross_Promo_Handler::RoutineWithData::RoutineWithData(Behaviour& owner, Routine target)
    : state_(std::make_shared<State>()) {
    state_->owner = &owner;
    state_->target = std::move(target);
    coroutine = owner.startRoutine(Run(state_));
}

Routine Cross_Promo_Handler::RoutineWithData::Run(std::shared_ptr<State> s) {
    // The target runs as a routine of the same owner; each value it yields is taken as it comes.
    RoutineHandle target = s->owner->startRoutine(std::move(s->target));
    // Polls once per frame, so of several values yielded between two polls only the latest is
    // kept.
    while (target.running()) {
        if (target.lastYielded().has_value()) s->result = target.lastYielded();
        co_await nextFrame();
    }
    // A target that yields and finishes between two polls is no longer running at the next check.
    // Without this last read its final value, such as the closing true of downloadImage, would be
    // lost.
    if (target.lastYielded().has_value()) s->result = target.lastYielded();
}

// ---- files -----------------------------------------------------------------------------------

fs::path Cross_Promo_Handler::cachePath() { return DataFolder::path() / kCacheFile; }

fs::path Cross_Promo_Handler::iconPath(int index) {
    return DataFolder::path() / ("MoreAppIcon_" + std::to_string(index) + ".png");
}

// A missing file is an ordinary case and gives null silently; a file that exists but does not
// decode is logged as well.
std::shared_ptr<const Picture> Cross_Promo_Handler::iconPicture(int index) {
    fs::path p = iconPath(index);
    std::error_code ec;
    if (!fs::exists(p, ec)) return nullptr;
    std::string why;
    auto pic = Picture::fromPngFile(p.string(), &why);
    if (!pic) logError("MoreAppsPage: icon {} cannot be shown: {}", index, why);
    return pic;
}

namespace {

const std::string kFileScheme = "file://";

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool isFileUrl(const std::string& url) { return url.rfind(kFileScheme, 0) == 0; }

// "file://assets/..." names a file of the game's own asset folder (the bundled demo catalogue),
// wherever it is installed; another relative file:// path is taken from the folder above it.
std::string resolveFileUrl(const std::string& url) {
    if (isFileUrl(url) && url.size() > kFileScheme.size() && url[kFileScheme.size()] != '/') {
        const std::string relative = url.substr(kFileScheme.size());
        if (relative.rfind("assets/", 0) == 0)
            return kFileScheme + (fs::path(Assets::root()) / relative.substr(7)).string();
        return kFileScheme + (fs::path(Assets::root()).parent_path() / relative).string();
    }
    return url;
}

} // namespace

std::string Cross_Promo_Handler::catalogueUrl() const {
    return resolveFileUrl(configFileUrl.empty() ? Settings::get().getString("promo.catalogue_url")
                                                : configFileUrl);
}

// ---- parsing ---------------------------------------------------------------------------------

Cross_Promo_Handler::AppItem Cross_Promo_Handler::parseItem(const nlohmann::json& node) {
    if (!node.is_object()) throw std::runtime_error("an app entry is not an object");
    AppItem item;
    item.AppTitle = stringMember(node, "AppTitle");
    item.Image_1_Url = stringMember(node, "Image_1_Url");
    item.Id = stringMember(node, "Id");
    return item;
}

// All or nothing: any throw on the way discards the partly filled descriptor and gives nullopt. In
// a descriptor that is returned, AppsCount equals Items.size(), which updateUI relies on when it
// indexes Items.
std::optional<Cross_Promo_Handler::MoreAppsDescriptor>
Cross_Promo_Handler::parseResponse(const std::string& json) {
    try {
        MoreAppsDescriptor desc;
        // Downloaded data: the same size, depth and length limits as every data file.
        nlohmann::json doc;
        if (std::string why; !parseJsonText(json, doc, why)) throw std::runtime_error(why);
        if (!doc.is_object()) throw std::runtime_error("the document is not an object");
        if (auto v = doc.find(KEY_VERSION); v != doc.end()) {
            if (!v->is_number_integer()) throw std::runtime_error("Version is not an integer");
            // Read wide and checked before narrowing, so 3000000000 is refused instead of turning
            // into some other int. Without the key, Version stays 0.
            auto n = v->get<long long>();
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw std::runtime_error("Version is out of range");
            desc.Version = int(n);
        }
        // The key looked up is "AppsList-Android". A document without it is still valid and gives
        // an empty catalogue.
        auto list = doc.find(std::string(KEY_APPLIST) + KEY_ANDROID);
        if (list != doc.end()) {
            if (!list->is_array()) throw std::runtime_error("the app list is not an array");
            desc.AppsCount = int(list->size());
            for (auto& element : *list) desc.Items.push_back(parseItem(element));
        }
        return desc;
    } catch (const std::exception&) {
        logError("MoreAppsPage: Json parse error");
        return std::nullopt;
    }
}

// Overwrites _currentDesc even on failure: a cache that does not parse leaves it empty.
void Cross_Promo_Handler::loadConfig() {
    auto text = readFile(cachePath());
    _currentDesc = parseResponse(text.value_or(std::string()));
}

// ---- downloads -------------------------------------------------------------------------------

void Cross_Promo_Handler::checkForUpdates() {
    // Set before the download starts, so the page pass that the download itself runs does not
    // launch another one. It also stays set when the download fails.
    _updatesChecked = true;
    startRoutine(DownloadJsonDescriptor());
}

Routine Cross_Promo_Handler::DownloadJsonDescriptor() {
    HttpRequestOptions options;
    options.url = catalogueUrl();
    options.allowFile = true; // a URL from the settings, never from downloaded data
    options.maxBodyBytes = capSetting("promo.catalogue_max_bytes", 256 * 1024);
    HttpRequest request = httpGet(options);
    HttpResult r = co_await request;
    if (!r.ok) co_return; // offline: the cache stays as it is, retried next run
    Routine update = updateMoreAppsPage(r.response.text());
    co_await update;
}

// The text is taken by value because the coroutine still needs it after the caller's temporary is
// gone. It is parsed before anything on disk is touched, so a bad download leaves the cache and
// icons as they were.
Routine Cross_Promo_Handler::updateMoreAppsPage(std::string responseJson) {
    auto desc = parseResponse(responseJson);
    if (!desc) {
        logError("MoreAppsPage: Error parsing downloaded descriptor file");
        co_return;
    }
    std::error_code ec;
    const fs::path cache = cachePath();
    // Must be read before writeWhole creates the file. It also decides below whether existing
    // icons are downloaded again.
    const bool cachedBefore = fs::exists(cache, ec);
    if (cachedBefore) {
        // Icons of positions the new list no longer has.
        int before = _currentDesc ? _currentDesc->AppsCount : 0;
        // Going from 5 apps to 3 removes icons 3 and 4; the lower positions are left for the
        // forced pass to overwrite.
        for (int i = desc->AppsCount; i < before; ++i) fs::remove(iconPath(i), ec);
    } else if (logOn) {
        Log::info("MoreAppsPage: First time file load");
    }
    std::string why;
    // A failed write is only logged; the new catalogue is still used for this run.
    if (!DataFolder::writeWhole(cache, responseJson, why))
        logError("MoreAppsPage: cannot write {}: {}", cache.string(), why);
    _currentDesc = std::move(desc);
    // After a refresh, position i may belong to a different app, so an icon file already there
    // cannot be kept on its name alone.
    Routine pass = updateUI(cachedBefore);
    co_await pass;
}

// Yields true only once the icon is on disk. Each failure path ends without yielding, which
// updateUI reads as failure.
Routine Cross_Promo_Handler::downloadImage(int index) {
    std::string url;
    // Checked against the current catalogue, since a refresh may have shortened it after the
    // calling pass took its copy.
    if (_currentDesc && index >= 0 && index < int(_currentDesc->Items.size()))
        url = orEmpty(_currentDesc->Items[size_t(index)].Image_1_Url);
    HttpRequestOptions options;
    // A downloaded catalogue names http or https icons only; a catalogue bundled with the game
    // (a file:// catalogue URL from the settings) may name files beside it.
    options.allowFile = isFileUrl(catalogueUrl());
    options.url = options.allowFile ? resolveFileUrl(url) : url;
    options.maxBodyBytes = capSetting("promo.icon_max_bytes", 1024 * 1024);
    HttpRequest request = httpGet(options);
    HttpResult r = co_await request;
    if (!r.ok) {
        std::string name = catalogueUrl();
        // If the URL has no slash, npos + 1 wraps to 0 and the whole text is kept.
        name = name.substr(name.find_last_of('/') + 1);
        Log::info(name + ": Error: " + r.error);
        co_return;
    }
    const auto& body = r.response.body;
    std::string why;
    const fs::path icon = iconPath(index);
    if (!DataFolder::writeWhole(icon, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                                why)) {
        logError("MoreAppsPage: cannot write {}: {}", icon.string(), why);
        co_return;
    }
    co_yield true;
}

// ---- page ------------------------------------------------------------------------------------

Cross_Promo_Handler* Cross_Promo_Handler::instance() {
    // Searches only while there is no live handler, and only once the engine exists. Callers must
    // be ready for null when no loaded scene has a handler.
    if (!_instance && Engine::exists()) {
        if (auto* found = ad_singleton::findLoaded<Cross_Promo_Handler>())
            _instance = found->object().handleOf(found);
    }
    return _instance.get();
}

void Cross_Promo_Handler::onCreate() { SceneObject::dontDestroyOnLoad(object()); }

void Cross_Promo_Handler::onStart() {
    std::error_code ec;
    if (fs::exists(cachePath(), ec)) {
        loadConfig();
        // Passing false keeps the icons already on disk, fetches only missing ones, and lets this
        // pass start the refresh when it ends.
        startRoutine(updateUI(false));
    } else {
        checkForUpdates();
    }
    if (logOn) Log::info("MoreAppsPage: data path: " + cachePath().string());
}

Routine Cross_Promo_Handler::updateUI(bool forceReplace) {
    if (!_currentDesc) {
        logError("MoreAppsPage: desciptor is NULL");
        co_return;
    }
    // The catalogue as this pass began: a refresh may replace _currentDesc while icons download.
    const MoreAppsDescriptor desc = *_currentDesc;
    Log::info(std::to_string(desc.AppsCount) + "_currentDesc.AppsCount");
    for (int i = 0; i < desc.AppsCount; ++i) {
        std::error_code ec;
        if (!fs::exists(iconPath(i), ec) || forceReplace) {
            RoutineWithData download(*this, downloadImage(i));
            // Icons are fetched one after another; the next position waits until this download has
            // ended.
            co_await download.coroutine.finished();
            // The pointer form of any_cast gives null for an empty result instead of throwing,
            // which covers a download that yielded nothing.
            const bool* stored = std::any_cast<bool>(&download.result());
            if (!stored || !*stored) {
                logError("MoreAppsPage: Failded to load image");
                // Skips the listing below, so an app whose icon could not be fetched is not
                // offered by this pass.
                continue;
            }
        }
        if (!CheckAppInstallation(orEmpty(desc.Items[size_t(i)].Id))) Not_installed_Apps.push_back(i);
    }
    // Starts from the catalogue's first app, which stands until Show_My_Cross_Promo picks one.
    itemData = ItemContainer{};
    if (desc.AppsCount >= 1) {
        const AppItem& first = desc.Items[0];
        itemData->appName = orEmpty(first.AppTitle);
        id = first.Id;
        itemData->iconPicture = iconPicture(0);
        Log::info("iddd" + orEmpty(id));
    }
    // A forced pass comes from the refresh itself and must not start another. The flag does the
    // same for the unforced pass that follows a first download.
    if (!forceReplace && !_updatesChecked) checkForUpdates();
}

bool Cross_Promo_Handler::CheckAppInstallation(const std::string& bundleId) {
    // Cleared first so that both early returns leave the field matching the returned value. Off
    // Android every app counts as not installed and can therefore be promoted.
    is_app_installed = false;
    if (Application::platform != Platform::Android) return false;
    // The package manager's launch-intent query, answered by the device profile.
    if (!PackageManager::isInstalled(bundleId)) return false;
    is_app_installed = true;
    return true;
}

void Cross_Promo_Handler::Show_My_Cross_Promo(bool is_random_order) {
    if (Not_installed_Apps.empty() || !_start_My_cp) {
        Log::info("Not_Ready_Yet!!!");
        prefs().setInt(keys::CrossPromoAvailable, 0);
        return;
    }
    Log::info(std::to_string(_currentDesc ? _currentDesc->AppsCount : 0));
    prefs().setInt(keys::CrossPromoAvailable, 1);

    // At least 1 after the check above. With 3 entries the random draw gives 0 or 1; with a single
    // entry it is skipped, because a range of 0 to -1 is invalid, and p stays 0.
    const int n = int(Not_installed_Apps.size());
    int p = 0;
    if (is_random_order) {
        // The last entry is never drawn (n - 1 is the exclusive bound), as the game always did.
        if (n > 1) p = std::uniform_int_distribution<int>(0, n - 2)(promoRandom());
    } else {
        // Cycles through the list: starting from -1 with 3 entries, successive calls give 0, 1, 2,
        // 0. Random picks leave this counter alone.
        p = index_Not_installed_Apps < n - 1 ? index_Not_installed_Apps + 1 : 0;
        index_Not_installed_Apps = p;
    }
    // p is a place in the list, while the value stored there is a catalogue position: with {0, 2,
    // 5} and p = 1, app 2 is shown.
    index_of_promo = Not_installed_Apps[size_t(p)];
    if (!_currentDesc || index_of_promo >= int(_currentDesc->Items.size())) {
        // Listed from a longer catalogue that a refresh has since shortened.
        logError("MoreAppsPage: app {} is no longer in the catalogue", index_of_promo);
        return;
    }
    const AppItem& app = _currentDesc->Items[size_t(index_of_promo)];
    if (!itemData) itemData = ItemContainer{}; // a request while the first pass still waits for icons
    itemData->appName = orEmpty(app.AppTitle);
    id = app.Id;
    itemData->iconPicture = iconPicture(index_of_promo);

    if (ItemView* view = ItemView_.get()) {
        if (Text* t = view->appName.get()) t->text = itemData->appName;
        if (Image* icon = view->icon.get()) icon->setPicture(itemData->iconPicture);
    }
    // Opened only after the view has been filled, so the dialog does not come up with the previous
    // app's title and icon.
    if (ItemView_ && AdScreenHandler_) AdScreenHandler_->showDialog(0);
}

void Cross_Promo_Handler::_Cross_Promo_Button_Click() { getBtnAction(); }

void Cross_Promo_Handler::getBtnAction() {
    // Hidden before the id is checked, so the dialog closes even when there is no link to open or
    // the link is refused.
    if (ItemView_ && AdScreenHandler_) AdScreenHandler_->hideDialog();
    if (!id) return;
    // The id comes from the catalogue. Letters, digits, underscores and dots alone cannot add a
    // further parameter to the URL built below.
    if (!isPlainPackageName(*id)) {
        logError("MoreAppsPage: store link refused, \"{}\" is not a package name", printable(*id));
        return;
    }
    UrlOpener::open("market://details?id=" + *id);
}

// Resets only the static members; lists and indices held by an existing handler stay as they are.
// With _instance empty, the next instance() call searches the loaded scenes again.
void Cross_Promo_Handler::resetForNewRun() {
    _updatesChecked = false;
    _start_My_cp = false;
    _instance.reset();
}

void registerPromoTypes() {
    registerAdDialogTypes();
    types()
        .add<ItemView>("ItemView")
        .field("icon", &ItemView::icon)
        .field("appName", &ItemView::appName)
        .field("btn", &ItemView::btn);
    // The quoted names are keys separate from the C++ identifiers, so renaming a member does not
    // rename its key.
    types()
        .add<Cross_Promo_Handler>("Cross_Promo_Handler")
        .field("logOn", &Cross_Promo_Handler::logOn)
        .field("configFileUrl", &Cross_Promo_Handler::configFileUrl)
        .field("ItemView_", &Cross_Promo_Handler::ItemView_)
        .field("AdScreenHandler_", &Cross_Promo_Handler::AdScreenHandler_)
        .field("index_of_promo", &Cross_Promo_Handler::index_of_promo)
        .field("index_Not_installed_Apps", &Cross_Promo_Handler::index_Not_installed_Apps)
        .field("Not_installed_Apps", &Cross_Promo_Handler::Not_installed_Apps)
        .field("is_app_installed", &Cross_Promo_Handler::is_app_installed)
        .op("Show_My_Cross_Promo", &Cross_Promo_Handler::Show_My_Cross_Promo)
        .op("_Cross_Promo_Button_Click", &Cross_Promo_Handler::_Cross_Promo_Button_Click)
        .op("getBtnAction", &Cross_Promo_Handler::getBtnAction);
}

} // namespace ws
