#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fltk_backend {

enum class Selection { Primary, Clipboard };

// Asks the owner of an X selection for its text and hands it, whole and as
// UTF-8, to `deliver` once it has all arrived; nothing is delivered if the
// selection is empty or its owner has no text. Large selections come in
// pieces (the incremental transfer), which the toolkit's own paste does not
// survive, so the transfer is done here, on a window of our own.
// `client` names the receiver for ForgetSelectionRequests.
void RequestSelectionText(Selection selection, const void* client, std::function<void(std::string)> deliver);

// The same for any selection (named by its X atom), asking for the kinds of
// text `targets` in turn until the owner has one, with the time of the user's
// action that asked for it. Returns whether the transfer started (one at a
// time); if it did, `done` is told once, at its end, whether text went to
// `deliver`.
bool RequestSelectionText(unsigned long selection, std::vector<unsigned long> targets, unsigned long time,
                          const void* client, std::function<void(std::string)> deliver, std::function<void(bool)> done);

// Whether this program owns the selection now: the toolkit then pastes it
// from its own copy, without the X server.
bool SelectionOwnedHere(Selection selection);

// Makes this program hand out large selections it owns in pieces (the
// incremental transfer), as other programs must receive them: the toolkit
// answers every request with one property, which the X server refuses
// beyond its largest request. Small ones the toolkit still answers itself.
void ServeLargeSelections();

// Drops any delivery still due to `client` (it is going away).
void ForgetSelectionRequests(const void* client);

} // namespace fltk_backend
