#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Another program that owns an X selection and hands its text to whoever
// pastes it, as a user's other programs do: xclip, in a process of its own,
// for as long as this object lives. Large texts go out in pieces (the
// incremental transfer), as every owner must send them.
// Slowly, it is a program of the tests' own (slow-selection-owner) that
// hands out any text in pieces with a pause before each, to one paste.
class SelectionOwner {
public:
    enum class Selection { Clipboard, Primary };
    struct Slowly {
        std::size_t piece;
        std::chrono::milliseconds pause;
    };

    // Returns once xclip owns the selection. `target` limits what it offers
    // ("STRING": Latin-1 text only); empty, it offers UTF-8 text. With
    // `requests`, xclip ends after serving that many.
    explicit SelectionOwner(const std::string& text, Selection selection = Selection::Clipboard,
                            const std::string& target = {}, int requests = 0);
    SelectionOwner(const std::string& text, Slowly slowly, Selection selection = Selection::Clipboard);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Whether xclip has served all its requests within `timeout`: a paste
    // that asked for the text has it on its way, ahead of any later input.
    bool Served(std::chrono::milliseconds timeout);

    // Slowly: how many pieces it has handed over so far.
    int PiecesHandedOver() const;
    // It stops where it is, between pieces or in one, and goes on again.
    void Hold() { owner_->Stop(); }
    void GoOn() { owner_->Continue(); }

private:
    void Start(std::vector<std::string> argv, Selection selection);

    std::string file_;
    std::string report_; // what the slow owner says
    std::unique_ptr<ChildProcess> owner_;
};

// What a selection holds now, as another program pastes it (xclip -o);
// nothing if it could not be read. `meanwhile` runs while it is read (the
// event loop, when this process owns the selection). `target` is what it
// asks for; empty, UTF-8 text.
std::optional<std::string> ReadSelection(SelectionOwner::Selection selection,
                                         const std::function<void()>& meanwhile = {},
                                         std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                         const std::string& target = {});

// Leaves the selection without an owner, and whether it has one: a copy
// that has happened is one that gave the selection an owner.
void ClearSelection(SelectionOwner::Selection selection);
bool SelectionHasOwner(SelectionOwner::Selection selection);

// The clipboard's text once a copy has given it an owner; nothing if none
// came within `timeout` or it could not be read.
std::optional<std::string> CopiedText(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A click of the middle button at a point of the screen, through XTEST.
void MiddleClick(int rootX, int rootY);
