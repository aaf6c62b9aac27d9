#pragma once

#include "session/WindowViewModel.h"

#include <QUuid>

// Session operations the coordinator drives whose public form is still being added to the
// window session. Each call reaches the session's member when the session offers it; the
// Boolean ones report through their result when it does not, so that callers and tests can tell.
namespace SessionCalls {

template <typename Model> bool setHasUserEdits(Model &model, bool value)
{
    if constexpr (requires { model.setHasUserEdits(value); }) {
        model.setHasUserEdits(value);
        return true;
    } else {
        (void)model;
        (void)value;
        return false;
    }
}

// Only for a session whose document reads an archive: starting such a session loads the newest
// page of its lanes, which is what the direct call does.
template <typename Model> void loadArchiveForAllLanes(Model &model)
{
    if constexpr (requires { model.loadArchiveForAllLanes(); })
        model.loadArchiveForAllLanes();
    else
        model.startStreaming();
}

template <typename Model> bool addLane(Model &model)
{
    if constexpr (requires { model.addLane(); }) {
        model.addLane();
        return true;
    } else {
        (void)model;
        return false;
    }
}

template <typename Model> bool duplicateLane(Model &model, const QUuid &laneID)
{
    if constexpr (requires { model.duplicateLane(laneID); }) {
        model.duplicateLane(laneID);
        return true;
    } else {
        (void)model;
        (void)laneID;
        return false;
    }
}

template <typename Model = WindowViewModel>
inline constexpr bool canSetHasUserEdits = requires(Model &model)
{
    model.setHasUserEdits(true);
};
} // namespace SessionCalls
