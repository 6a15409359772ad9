// Implements: the memo's side of the X selections: pasting another
// program's text, large or small, and handing this program's large texts to
// others in pieces. Does not: copy; the toolkit owns what the user copies
// and answers small requests for it itself.
#pragma once

#include <functional>
#include <string>

namespace fltk_backend {

enum class Selection { Primary, Clipboard };

// Asks the owner of an X selection for its text and hands it, whole and as
// UTF-8, to `deliver` once it has all arrived; nothing is delivered if the
// selection is empty or its owner has no text. Large selections come in
// pieces (the incremental transfer), which the toolkit's own paste does not
// survive, so the transfer is done here, on a window of our own.
// `client` names the receiver for ForgetSelectionRequests. Returns whether
// the transfer started: one at a time, so not while another is arriving.
bool RequestSelectionText(Selection selection, const void* client, std::function<void(std::string)> deliver);

// Drops any delivery still due to `client` (it is going away).
void ForgetSelectionRequests(const void* client);

// Whether this program owns the selection now, as the X server has it at
// this moment: the toolkit's own note says so until it has handled the
// notice that another program took it. If so, the toolkit pastes it from its
// own copy, without the X server.
bool SelectionOwnedHere(Selection selection);

// Whether any program, this one included, owns the selection now.
bool SelectionHasOwner(Selection selection);

// Makes this program hand out large selections it owns in pieces (the
// incremental transfer), as other programs must receive them: the toolkit
// answers every request with one property, which the X server refuses
// beyond its largest request. Small ones the toolkit still answers itself.
void ServeLargeSelections();

} // namespace fltk_backend
