// GameReloader.cpp: the game's restart in the same window after a save.
#include "GameReloader.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "AppDelegate.h"
#include "PlatformAudioEngine.h"
#include "animation/AnimationDataManager.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "common/GameServices.h"
#include "director/CCDirector.h"
#include "director/ScriptErrorOverlay.h"
#include "gui/UIHelper.h"
#include "label_nodes/CCLabelBMFont.h"
#include "platform/CCCommon.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImageCodecs.h"
#include "platform/CrashReporter.h"
#include "platform/FontRasterizer.h"
#include "reader/CCSGUIReader.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCNotificationCenter.h"
#include "textures/CCTextureCache.h"

namespace {

// An editor's own files beside the one it edits: a swap file made when the file is
// opened (vim's .NAME.swp, .swo, ...; kate's .NAME.kate-swp), a lock made at the first
// change (emacs's .#NAME), an auto-save made while typing (emacs's #NAME#), a backup
// (NAME~) and vim's test of whether the folder is writable (4913). None of them is a
// save of the game's files, whose own change follows when there is one.
bool isEditorScratch(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto endsWith = [&name](const std::string& end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (name.empty()) return false;
    if (name == "4913" || name.back() == '~') return true;
    if (name.rfind(".#", 0) == 0) return true;
    if (name.size() > 2 && name.front() == '#' && name.back() == '#') return true;
    if (name.front() == '.' && endsWith(".kate-swp")) return true;
    // vim: .NAME.swp, then .swo, .swn, ... for the same file opened again.
    if (name.front() == '.' && name.size() > 5 && name.compare(name.size() - 4, 3, ".sw") == 0) {
        return name.back() >= 'a' && name.back() <= 'p';
    }
    return false;
}

}  // namespace

bool GameReloader::watch(const std::string& folder, std::string& error) {
    m_folder = folder;
    if (!m_watcher.watch(folder, error)) return false;
    tellUnwatched();
    return true;
}

// A folder that cannot be watched is said once, when it is found: its saves restart
// nothing, and without a word the developer waits for a restart that never comes.
void GameReloader::tellUnwatched() {
    const std::string problems = m_watcher.takeProblems();
    if (!problems.empty()) CCLog("--watch: %s", ccTextForLog(problems).c_str());
}

void GameReloader::ignoreOwnFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(m_folder, ec);
    if (ec) return;
    // A symbolic link is written where it leads, also when nothing is there yet (a
    // reference not written): that file is the one that changes.
    for (const std::string& name : {path, image_codecs::followLinks(path)}) {
        const fs::path file = fs::weakly_canonical(fs::absolute(name, ec), ec);
        if (ec) continue;
        const fs::path relative = file.lexically_relative(root);
        if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") continue;
        m_ownFiles.insert(relative.generic_string());
    }
}

bool GameReloader::isOwnFile(const std::string& path) const {
    if (m_ownFiles.count(path) != 0) return true;
    // A picture is written beside its name first, then put there. The temporary of a
    // long name holds only its start (a folder entry holds NAME_MAX bytes): each own
    // file that begins with what comes before the temporary's suffix may be its.
    const std::size_t kTemporarySuffix = 7;
    if (path.size() <= kTemporarySuffix) return false;
    const std::string start = path.substr(0, path.size() - kTemporarySuffix);
    for (auto own = m_ownFiles.lower_bound(start);
         own != m_ownFiles.end() && own->compare(0, start.size(), start) == 0; ++own) {
        if (image_codecs::isTemporaryBeside(path, *own)) return true;
    }
    return false;
}

void GameReloader::poll() {
    std::set<std::string> changed = m_watcher.takeChanges();
    tellUnwatched();
    for (auto it = changed.begin(); it != changed.end();) {
        it = isEditorScratch(*it) || isOwnFile(*it) ? changed.erase(it) : std::next(it);
    }
    const double now = CCDirectorCaller::now();
    // Without its folder the game could only fail to start: it runs on as it is until
    // a folder is back at the path (a tool that writes the whole folder anew).
    if (m_watcher.isRootGone()) {
        if (!m_toldGone) {
            CCLog("the game folder %s is gone (removed or moved away): the game runs on as it is and restarts "
                  "when a folder is back there",
                  m_folder.c_str());
            m_toldGone = true;
        }
        m_changed.insert(changed.begin(), changed.end());
        m_lastChange = now;
        // The wait for a folder written anew starts once it is back.
        m_firstChange = now;
        return;
    }
    m_toldGone = false;
    if (!changed.empty()) {
        if (m_changed.empty()) m_firstChange = now;
        m_changed.insert(changed.begin(), changed.end());
        m_lastChange = now;
    }
    if (m_changed.empty()) return;
    if (now - m_lastChange < kQuietSeconds && now - m_firstChange < kLongestWaitSeconds) return;
    reload();
}

void GameReloader::reload() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr || director->isEnding()) return;
    // The file named is one that is there: an editor that saves through a temporary
    // file renamed over the saved one changed both, and the temporary one is gone. A
    // file comes before a folder: a folder made anew (a checkout, a tool that writes
    // it again) is named with the files saved in it, and the saved file is the news.
    std::string first = *m_changed.begin();
    bool named = false;
    for (const bool folders : {false, true}) {
        for (const std::string& path : m_changed) {
            std::error_code ec;
            const std::filesystem::file_status status =
                std::filesystem::status(std::filesystem::path(m_folder) / path, ec);
            if (!std::filesystem::exists(status) || std::filesystem::is_directory(status) != folders) continue;
            first = path;
            named = true;
            break;
        }
        if (named) break;
    }
    // A file's name may hold any byte but '/' and the zero: one line of the log each.
    first = ccTextForLog(first);
    const size_t more = m_changed.size() - 1;
    m_changed.clear();
    ++m_reloads;
    const std::string what = more == 0 ? first + " changed"
                                       : first + " and " + std::to_string(more) + " more file" +
                                             (more == 1 ? "" : "s") + " changed";
    CCLog("restarting the game (reload %d): %s", m_reloads, what.c_str());
    // A crash while the run closes is one of the scripts just saved over.
    CrashReporter::noteClosing(m_reloads, what);
    // An error shown stays only if the new run fails again.
    ScriptErrorOverlay::dismiss();

    // The scenes end and clean up while the scripts that built them can still
    // answer their handlers; then the old state closes, releasing what it held.
    director->endAllScenes();
    // What the scripts left the game's services doing (a connection, its
    // heartbeat and replies) is the closed run's too.
    GameServices::reset();
    // A node drawn over every scene is the closed run's too: it goes with its scripts.
    director->setNotificationNode(nullptr);
    CCNotificationCenter::purgeNotificationCenter();
    CCPoolManager::sharedPoolManager()->pop();
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    CCPoolManager::sharedPoolManager()->pop();

    // Whatever the engine read from the game's files is read again: textures,
    // sprite frames, animations (the engine's and the game's frame-animation
    // files), fonts, layouts, armatures, sounds, and the file look-ups
    // themselves. Dropping it all costs a reload no more than what the
    // game loads anyway, and nothing stale survives a save of any file.
    CCLabelBMFont::purgeCachedData();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCSGUIReader::purgeCCSGUIReader();
    UIHelper::purgeUIHelper();
    CCArmatureDataManager::purge();
    CCDataReaderHelper::purge();
    CCArmatureSpriteFrameHelper::purge();
    AnimationDataManager::disposeAnimationDataManager();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    FontRasterizer::purge();
    GameAudio::Platform::SimpleAudioEngine::end();
    // Files are looked up as at start: the search paths, resolution orders,
    // file name look-ups and missing-file notice the last run set go with it
    // (an update folder it put in front would otherwise give the new run its
    // script/Main.lua).
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->setFilenameLookupDictionary(nullptr);
    files->init();
    files->setPopupNotify(true);

    CrashReporter::endClosing();

    m_app.restoreStartSettings();
    if (m_onRestart) m_onRestart();
    m_app.startScripts();
}
