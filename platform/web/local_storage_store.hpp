#pragma once
// The preference store in the browser: one localStorage entry per key, named `tesslar:KEY`, with
// the value's JSON text (`tesslar:CurrentLevel` -> `2`, a float always with a point or an
// exponent, `2.0`, a string quoted). Each write lands in localStorage at once; a transaction's
// writes land when it is kept.
//
// A storage that refuses writes (private browsing, a full quota, storage turned off) does not
// stop the game: the values live on in the page's memory for the visit, and the console says
// once that progress is not being kept. Entries that are not such JSON text are left alone.
#include <memory>
#include <string>

#include "platform/core/prefs.hpp"

namespace tesslar {

std::unique_ptr<PreferenceStore> openLocalStorageStore(const std::string& prefix = "tesslar:");

}  // namespace tesslar
