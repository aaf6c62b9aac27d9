#pragma once

#include <QString>

#include <optional>

// Where the application keeps its files. Each location can be moved by an environment variable,
// which tests and side-by-side installs use to stay away from the user's real files.
namespace StoragePaths {

// The user's data folder, standing in for the Application Support folder:
// QUILLMERE_DATA_HOME when set, otherwise the generic data location. None when neither exists.
std::optional<QString> applicationSupportDirectory();

// The defaults file: QUILLMERE_DEFAULTS_FILE when set, otherwise
// "co.brindlework.quillmere/defaults.json" under the user's configuration folder.
QString defaultsFilePath();

} // namespace StoragePaths
