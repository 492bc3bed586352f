/*
 * Wraps the platform layer's registry and profile-file calls for the settings store. Registry
 * calls always go to HKEY_LOCAL_MACHINE, open one key per call and close it through KeyGuard on
 * every return path. Each begin/end batch pair brackets a run of writes, which the platform layer
 * stores together when the end call commits. A failed profile commit is reported as an errno
 * value. The configuration folder is built from the XDG_CONFIG_HOME and HOME environment
 * variables.
 */
#include "app/shell/SettingsBackend.h"

#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "platform/win/System.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace app::settings {

namespace win = platform::win;

namespace {

// Closes a registry key when it goes out of scope.
class KeyGuard
{
public:
    explicit KeyGuard(win::HKEY key) : m_key(key) {}
    ~KeyGuard() { win::RegCloseKey(m_key); }
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;

private:
    win::HKEY m_key;
};

} // namespace

std::optional<std::string> readRegistryString(const std::string& keyPath, const char* name)
{
    win::HKEY key{};
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, win::KEY_QUERY_VALUE,
                          &key) != 0)
        return std::nullopt;
    // The guard is made only after a successful open, so a failed open never closes a handle.
    KeyGuard guard(key);
    // A 300-byte buffer as the settings store has always used; a longer value is read whole
    // here and cut by the caller.
    std::vector<uint8_t> data(300);
    PWIN_DWORD type = 0;
    PWIN_DWORD size = static_cast<PWIN_DWORD>(data.size());
    win::LONG status = win::RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    // On ERROR_MORE_DATA the first query has set size to the number of bytes the value needs. The
    // buffer grows to that size and the query runs once more, so a 500-byte value comes back with
    // all 500 bytes.
    if (status == static_cast<win::LONG>(win::ERROR_MORE_DATA)) {
        data.resize(size);
        status = win::RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    }
    if (status != 0)
        return std::nullopt;
    // The min keeps the copy inside the buffer whatever size reports.
    std::string text(reinterpret_cast<const char*>(data.data()),
                     std::min<std::size_t>(size, data.size()));
    // The stored data may or may not carry its terminating zero.
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

long writeRegistryString(const std::string& keyPath, const char* name, const std::string& text)
{
    win::HKEY key{};
    PWIN_DWORD disposition = 0;
    // Opens the key if it exists and creates it otherwise. A nonzero result is returned unchanged
    // as the Win32 error code.
    const win::LONG created = win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, keyPath.c_str(), 0,
                                                  nullptr, win::REG_OPTION_NON_VOLATILE,
                                                  win::KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (created != 0)
        return created;
    KeyGuard guard(key);
    // The byte count is the text's length without its terminating zero.
    return win::RegSetValueEx(key, name, 0, win::REG_SZ,
                              reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<PWIN_DWORD>(text.size()));
}

void beginRegistryBatch()
{
    pwin_RegBeginBatch(win::HKEY_LOCAL_MACHINE);
}

bool endRegistryBatch()
{
    // A commit result of zero is success.
    return pwin_RegCommitBatch(win::HKEY_LOCAL_MACHINE) == 0;
}

std::string readProfileString(const char* section, const char* key, const std::string& def,
                              const std::string& path)
{
    // Read whole (up to 4 KiB): the caller cuts the value to the store's limit, at a
    // character boundary.
    std::vector<char> buffer(4096);
    // When the key is missing, the call copies def into the buffer, so the result is def.
    win::GetPrivateProfileString(section, key, def.c_str(), buffer.data(),
                                 static_cast<uint32_t>(buffer.size()), path.c_str());
    // The string ends at the first zero byte, which the call writes after the value.
    return buffer.data();
}

bool writeProfileString(const char* section, const char* key, const std::string& text,
                        const std::string& path)
{
    return win::WritePrivateProfileString(section, key, text.c_str(), path.c_str()) != 0;
}

void beginProfileBatch(const std::string& path)
{
    pwin_BeginProfileBatch(path.c_str());
}

bool endProfileBatch(const std::string& path, int* error)
{
    // A nonzero commit result means the file was written, and error is cleared to 0.
    if (pwin_CommitProfileBatch(path.c_str()) != 0) {
        if (error != nullptr)
            *error = 0;
        return true;
    }
    if (error != nullptr) {
        // Maps the Win32 reason for the failed commit to an errno. Any code not listed becomes
        // EIO.
        switch (win::GetLastError()) {
        case win::ERROR_PATH_NOT_FOUND:
            *error = ENOENT;
            break;
        case win::ERROR_ACCESS_DENIED:
            *error = EACCES;
            break;
        case win::ERROR_DISK_FULL:
            *error = ENOSPC;
            break;
        case win::ERROR_DISK_QUOTA_EXCEEDED:
            *error = EDQUOT;
            break;
        case win::ERROR_WRITE_PROTECT:
            *error = EROFS;
            break;
        case PWIN_ERROR_NOT_ENOUGH_MEMORY:
            *error = ENOMEM;
            break;
        default:
            *error = EIO;
            break;
        }
    }
    return false;
}

void forgetProfileFile(const std::string& path)
{
    (void)pwin_WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

std::string configurationFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty XDG_CONFIG_HOME counts as unset. Example: with it unset and HOME=/home/u, the base
    // is /home/u/.config. With HOME unset as well, the base is ./.config.
    if (xdg != nullptr && xdg[0] != '\0') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : ".") + "/.config";
    }
    return base + "/Varnholt Software";
}

void showMessageBox(const char* text, const char* caption)
{
    win::MessageBox(0, text, caption, win::MB_OK);
}

} // namespace app::settings
