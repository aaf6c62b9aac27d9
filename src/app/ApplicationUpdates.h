#pragma once

class UpdateCoordinator;

// The application's update coordinator: the standard defaults, the built version, the feed
// updater with its dialogs and the shared footer. Made on first use; lives to the end of the
// process.
UpdateCoordinator &applicationUpdateCoordinator();
