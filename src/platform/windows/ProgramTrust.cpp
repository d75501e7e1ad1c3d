#include "platform/ProgramTrust.h"

#include <memory>

#include "platform/windows/Wide.h"
// After windows.h, which these need first.
#include <aclapi.h>
#include <sddl.h>

namespace platform {

namespace {

// Who may own a program we start, or a folder on its path: this process's user, the
// administrators, the system and the installer service.
bool TrustedOwner(PSID owner) {
    if (owner == nullptr) {
        return false;
    }
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
        alignas(TOKEN_USER) char buffer[256];
        DWORD n = 0;
        const bool got = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &n) != 0;
        ::CloseHandle(token);
        if (got && ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner) != 0) {
            return true;
        }
    }
    for (WELL_KNOWN_SID_TYPE type : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
        if (::IsWellKnownSid(owner, type) != 0) {
            return true;
        }
    }
    PSID installer = nullptr;
    if (::ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                 &installer) != 0) {
        const bool same = ::EqualSid(installer, owner) != 0;
        ::LocalFree(installer);
        return same;
    }
    return false;
}

// Everyone, the authenticated users, the users of this machine: anyone else.
bool Others(PSID sid) {
    for (WELL_KNOWN_SID_TYPE type :
         {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinInteractiveSid}) {
        if (::IsWellKnownSid(sid, type) != 0) {
            return true;
        }
    }
    return false;
}

// The entry's owner and its access list: a user we do not trust owns it, or others may change
// it (a file: write or delete it; a folder: delete or replace its entries, or the folder itself).
// Adding new entries to a folder on the path changes nothing of the path (the drive's root lets
// every user make folders).
std::string CheckEntry(const std::string& entry, bool folder) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = windows::Wide(entry);
    const DWORD error = ::GetNamedSecurityInfoW(
        wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
        nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return entry + ": não foi possível ler as permissões (erro " + std::to_string(error) + ")";
    }
    const std::unique_ptr<void, decltype(&::LocalFree)> release(descriptor, &::LocalFree);
    if (!TrustedOwner(owner)) {
        return entry + " pertence a outro usuário";
    }
    if (dacl == nullptr) {
        return entry + " pode ser alterado por outros usuários";  // no list: everyone may
    }
    const DWORD change = folder
                             ? (FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL)
                             : (FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                DELETE | GENERIC_WRITE | GENERIC_ALL);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (::GetAce(dacl, i, &ace) == 0) {
            continue;
        }
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & change) != 0 && Others(const_cast<DWORD*>(&allowed->SidStart))) {
            return entry + " pode ser alterado por outros usuários";
        }
    }
    return {};
}

}  // namespace

// On Windows: the program is a file (not a folder) under a full path; it and every folder on its
// path are owned by this user, the administrators, the system or the installer service; and no
// access rule lets everyone, the authenticated users or the machine's users write the program or
// put and replace entries in a folder on its path.
std::string UntrustedReason(const std::string& path) {
    if (path.empty()) {
        return "nenhum programa";
    }
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(windows::Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 4) {
        return path + ": caminho inválido";
    }
    const std::string absolute = windows::Narrow(std::wstring_view(full, n));
    const DWORD attributes = ::GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return path + ": arquivo não encontrado";
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return path + " é uma pasta";
    }
    if (std::string reason = CheckEntry(absolute, false); !reason.empty()) {
        return reason;
    }
    // Each folder from the nearest one up to the root.
    for (size_t slash = absolute.find_last_of("\\/"); slash != std::string::npos && slash > 0;
         slash = absolute.find_last_of("\\/", slash - 1)) {
        std::string folder = absolute.substr(0, slash);
        if (folder.size() == 2 && folder[1] == ':') {
            folder += '\\';  // the drive's root
        }
        if (std::string reason = CheckEntry(folder, true); !reason.empty()) {
            return reason;
        }
    }
    return {};
}

}  // namespace platform
