// Implements: SessionBus.h, as a client of the D-Bus wire protocol: the
// EXTERNAL authentication on a local socket, the bus's Hello, one method
// call and its reply, little-endian out, either order in. Does not: other
// transports than local sockets (tcp:, launchd: ...), other
// authentications, or messages beyond what the reply needs.

#include "SessionBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fltk_backend {
namespace {

using Clock = std::chrono::steady_clock;

// --- Addresses ---------------------------------------------------------------

struct LocalSocket {
    // For an abstract socket this is the name without its leading NUL byte, which Open puts in
    // front. An empty path marks an entry that LocalSockets drops.
    std::string path;
    bool abstract = false;
};

// A value in an address escapes bytes as %XX.
std::string Unescaped(std::string_view value)
{
    // A % with fewer than two characters after it is copied as it stands. Where two follow,
    // std::stoi throws if they do not begin a hexadecimal number, so callers must be ready to
    // catch. For example, "%2d" gives "-".
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(std::string(value.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// An address is a list of entries split by ';', each a transport, a ':' and key=value pairs split
// by ','. "unix:path=/tmp/a,guid=1f;tcp:host=b" gives one socket, the path /tmp/a: the guid key is
// passed over, and so is the tcp entry. The order is kept, as the caller tries the sockets in
// turn.
std::vector<LocalSocket> LocalSockets(std::string_view address)
{
    std::vector<LocalSocket> sockets;
    // The <= is harmless for an empty address: the one entry found is empty and is passed over.
    // Setting `at` one past the separator ends the loop after the last entry, where `end` is the
    // size.
    for (std::size_t at = 0; at <= address.size();) {
        const std::size_t end = std::min(address.find(';', at), address.size());
        const std::string_view entry = address.substr(at, end - at);
        at = end + 1;
        if (entry.substr(0, 5) != "unix:")
            continue;
        LocalSocket socket;
        for (std::size_t key = 5; key < entry.size();) {
            const std::size_t next = std::min(entry.find(',', key), entry.size());
            const std::string_view pair = entry.substr(key, next - key);
            key = next + 1;
            // Unescaping has to wait until the entry is split: an escaped ';' or ',' belongs to
            // the value and must not be taken as a separator.
            try {
                if (pair.substr(0, 5) == "path=")
                    socket = {Unescaped(pair.substr(5)), false};
                else if (pair.substr(0, 9) == "abstract=")
                    socket = {Unescaped(pair.substr(9)), true};
            } catch (const std::exception&) {
                // A value that cannot be unescaped clears what the entry gave so far, so the entry
                // is dropped unless a later key in it names a socket. The entries after it are
                // still read.
                socket = {};
            }
        }
        if (!socket.path.empty())
            sockets.push_back(std::move(socket));
    }
    return sockets;
}

// --- The connection ----------------------------------------------------------

class Connection {
public:
    // The deadline is one point in time for the whole exchange, not a wait for each read: however
    // many pieces the answers come in, the time left only shrinks.
    explicit Connection(Clock::time_point deadline) : deadline_(deadline) {}
    ~Connection()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // The object owns its descriptor: a copy would close the same number a second time, perhaps
    // after it had been given to another file.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // To be called once for a connection: the descriptor is closed in the destructor, not here,
    // even when connecting fails. The caller makes a new Connection for each socket it tries.
    bool Open(const LocalSocket& socket)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = socket.abstract ? 1 : 0;
        // A path needs room for its closing NUL, an abstract name for its leading one. A name that
        // does not fit is refused before the copy, which would otherwise run past sun_path.
        if (socket.path.size() + offset + 1 > sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path + offset, socket.path.data(), socket.path.size());
        // The kernel takes each byte within the length as part of an abstract name, so no closing
        // NUL may be counted there. With sun_path at offset 2, the path "/tmp/a" gives 2 + 0 + 6 +
        // 1 = 9, and the abstract name "bus" gives 2 + 1 + 3 = 6.
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.path.size() + (socket.abstract ? 0 : 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }

    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // The kernel may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the bus into an error here; without it SIGPIPE would by default
            // end the program.
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // -1 until Open has made the socket. The connection keeps ownership, so a caller may wait on
    // the descriptor but must not close it.
    int Descriptor() const { return fd_; }

    // Exactly `count` more bytes into `into`, or false by the deadline.
    bool Receive(std::size_t count, std::string& into)
    {
        while (buffered_.size() < count)
            if (!ReceiveMore())
                return false;
        into.assign(buffered_, 0, count);
        buffered_.erase(0, count);
        return true;
    }

    // Whatever has come, waiting for some until the deadline.
    bool ReceiveMore()
    {
        // Worked out afresh at each call, in whole milliseconds. What is left is cut down, so less
        // than one millisecond counts as none; the check for <= 0 also keeps a negative number
        // from poll, which would take it as a wait without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        pollfd ready{fd_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            return false;
        // poll also reports a socket that the other end has closed; recv then returns 0, and this
        // gives false as a timeout does.
        return ReceiveNow(0);
    }

    // Whatever has come, without waiting; false once the other end has
    // closed the connection.
    bool ReceiveAvailable()
    {
        // Reads until the socket is empty, so that a loop waiting on the descriptor is not woken
        // again for bytes already here. Bytes read before the other end closed stay in the buffer,
        // and the caller can still use them after a false.
        for (;;) {
            const ssize_t got = ReceiveChunk(MSG_DONTWAIT);
            // errno has to be looked at straight after recv. These three values mean that nothing
            // could be read just now, not that the connection is lost.
            if (got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (got == 0)
                return false;
        }
    }

    // Handed out to be changed: whoever takes a message removes its bytes from the front. A view
    // into the buffer does not survive that, nor the next read.
    std::string& Buffered() { return buffered_; }

    // One line of the authentication, without its CR LF.
    bool ReceiveLine(std::string& line)
    {
        line.clear();
        // The limit keeps a peer that sends no line break from growing the line until the
        // deadline; 512 bytes without one count as a failure.
        while (line.size() < 512) {
            while (buffered_.empty())
                if (!ReceiveMore())
                    return false;
            const char byte = buffered_.front();
            // Taken byte by byte, so that whatever came after the line break stays in the buffer
            // for the next reader.
            buffered_.erase(0, 1);
            if (byte == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            line.push_back(byte);
        }
        return false;
    }

private:
    bool ReceiveNow(int flags) { return ReceiveChunk(flags) > 0; }

    ssize_t ReceiveChunk(int flags)
    {
        char chunk[4096];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, flags);
        if (got > 0)
            buffered_.append(chunk, static_cast<std::size_t>(got));
        return got;
    }

    int fd_ = -1;
    Clock::time_point deadline_;
    std::string buffered_;
};

// --- Messages out ------------------------------------------------------------

class MessageWriter {
public:
    void Byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
    // Pads with zeros to a multiple of `to`, counted from the start of this writer: from size 13,
    // Align(8) adds three bytes. A body can be written apart from its header because it is joined
    // on at a multiple of 8, where its own alignment still holds.
    void Align(std::size_t to)
    {
        while (bytes_.size() % to)
            bytes_ += '\0';
    }
    void Uint32(std::uint32_t value)
    {
        Align(4);
        for (int shift = 0; shift < 32; shift += 8)
            bytes_ += static_cast<char>((value >> shift) & 0xFF);
    }
    // The length leaves out the closing NUL, which is sent all the same: "abc" is the number 3,
    // three letters and a zero, eight bytes in all.
    void String(std::string_view text)
    {
        Uint32(static_cast<std::uint32_t>(text.size()));
        bytes_.append(text);
        bytes_ += '\0';
    }
    // Unlike String, the length is a single byte and needs no alignment, so a signature may be 255
    // bytes at most.
    void Signature(std::string_view signature)
    {
        Byte(static_cast<std::uint8_t>(signature.size()));
        bytes_.append(signature);
        bytes_ += '\0';
    }
    // Overwrites four bytes already written, so `at` must be where an earlier Uint32 put its
    // value, after its padding.
    void PutUint32At(std::size_t at, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_[at + static_cast<std::size_t>(shift / 8)] = static_cast<char>((value >> shift) & 0xFF);
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A method call with no argument or one string, allowed to start its
// destination unless no reply is wanted.
std::string MethodCall(std::uint32_t serial, std::string_view destination, std::string_view path,
                       std::string_view interface, std::string_view member,
                       std::optional<std::string_view> argument = std::nullopt)
{
    enum : std::uint8_t { kPath = 1, kInterface = 2, kMember = 3, kDestination = 6, kSignature = 8 };
    constexpr std::uint8_t kNoReplyExpected = 1;
    // The body is built first because its size goes into the header ahead of the fields.
    MessageWriter body;
    if (argument)
        body.String(*argument);
    MessageWriter message;
    message.Byte('l');
    message.Byte(1); // a method call
    message.Byte(argument ? kNoReplyExpected : 0); // the one call with an argument needs no answer
    message.Byte(1); // the protocol's version
    message.Uint32(static_cast<std::uint32_t>(body.Size()));
    message.Uint32(serial);
    // The size is 12 here, already a multiple of 4, so the Uint32 below adds no padding and
    // `lengthAt` points at the length itself. The fields then start at 16.
    const std::size_t lengthAt = message.Size();
    message.Uint32(0);
    const std::size_t fieldsFrom = message.Size();
    // Each field is a structure, which starts at a multiple of 8, and its value is a variant: the
    // type's signature goes before the value. Aligning ahead of the field, not behind it, leaves
    // no padding after the last one.
    const auto field = [&](std::uint8_t code, std::string_view type, std::string_view value) {
        message.Align(8);
        message.Byte(code);
        message.Signature(type);
        message.String(value);
    };
    field(kPath, "o", path);
    field(kInterface, "s", interface);
    field(kMember, "s", member);
    field(kDestination, "s", destination);
    // Written out by hand because the value is itself a signature, with a one-byte length, where
    // `field` writes a string with a four-byte one. A call without a body leaves the field out.
    if (argument) {
        message.Align(8);
        message.Byte(kSignature);
        message.Signature("g");
        message.Signature("s");
    }
    // The length has to be taken before the next Align: the padding between the fields and the
    // body is not part of it.
    message.PutUint32At(lengthAt, static_cast<std::uint32_t>(message.Size() - fieldsFrom));
    message.Align(8);
    return message.Bytes() + body.Bytes();
}

// --- Messages in -------------------------------------------------------------

class MessageReader {
public:
    // Holds a view, and the strings it returns are views too: the bytes must outlive both.
    // Positions count from the start of `bytes`, so alignment comes out right only if that start
    // is a multiple of 8 in the message.
    MessageReader(std::string_view bytes, bool littleEndian) : bytes_(bytes), little_(littleEndian) {}

    bool Align(std::size_t to)
    {
        // Rounds up: from 13 to a multiple of 8 is (13 + 7) / 8 * 8 = 16. The position moves even
        // when the result is past the end; the reads that follow then find nothing.
        at_ = (at_ + to - 1) / to * to;
        return at_ <= bytes_.size();
    }
    std::optional<std::uint8_t> Byte()
    {
        if (at_ >= bytes_.size())
            return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::optional<std::uint32_t> Uint32()
    {
        if (!Align(4) || at_ + 4 > bytes_.size())
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Picks the bytes from the least significant up, whatever order they came in: the
            // big-endian bytes 00 00 01 02 are taken as 02, 01, 00, 00, which makes 258.
            const auto byte = static_cast<std::uint8_t>(bytes_[at_ + static_cast<std::size_t>(little_ ? i : 3 - i)]);
            value |= static_cast<std::uint32_t>(byte) << (8 * i);
        }
        at_ += 4;
        return value;
    }
    std::optional<std::string_view> String()
    {
        const auto length = Uint32();
        // The extra byte is the closing NUL, which must be there but is left out of the text
        // returned.
        if (!length || at_ + *length + 1 > bytes_.size())
            return std::nullopt;
        const std::string_view text = bytes_.substr(at_, *length);
        at_ += *length + 1;
        return text;
    }
    std::optional<std::string_view> Signature()
    {
        const auto length = Byte();
        if (!length || at_ + *length + 1 > bytes_.size())
            return std::nullopt;
        const std::string_view text = bytes_.substr(at_, *length);
        at_ += *length + 1;
        return text;
    }
    std::size_t At() const { return at_; }
    void Seek(std::size_t at) { at_ = at; }

private:
    std::string_view bytes_;
    bool little_;
    std::size_t at_ = 0;
};


// The strings are copies, so that a message stays valid once its bytes are erased from the
// connection's buffer. The byte order is kept because the body is decoded later, by whoever knows
// its signature.
struct Message {
    std::uint8_t type = 0;
    std::optional<std::uint32_t> replySerial;
    std::string member;
    std::string signature;
    std::string body;
    bool littleEndian = true;
};

enum : std::uint8_t { kMethodReturn = 2, kSignal = 4 };

// How long the message at the start of `bytes` is, once all of it is
// there: 0 while it is not, nothing when it is not a message.
std::optional<std::size_t> WholeMessageLength(std::string_view bytes)
{
    constexpr std::uint32_t kLargest = 1 << 20; // nothing the bus sends us comes near it
    // The fixed part of a header is 16 bytes: byte order, type, flags and version, then the body's
    // length, the serial and the length of the fields.
    if (bytes.size() < 16)
        return 0;
    if (bytes[0] != 'l' && bytes[0] != 'B')
        return std::nullopt;
    MessageReader head(bytes.substr(0, 16), bytes[0] == 'l');
    head.Seek(4);
    const auto bodyLength = head.Uint32();
    head.Uint32(); // its serial
    const auto fieldsLength = head.Uint32();
    // The limit has to be checked before the sum below, which is done in 32 bits and could
    // otherwise wrap round to a small length.
    if (!bodyLength || !fieldsLength || *bodyLength > kLargest || *fieldsLength > kLargest)
        return std::nullopt;
    // The fields are padded to a multiple of 8 before the body, and the body is not padded after.
    // With 61 bytes of fields and 9 of body: (16 + 61 + 7) / 8 * 8 = 80, and 80 + 9 = 89.
    const std::size_t whole = (16 + *fieldsLength + 7) / 8 * 8 + *bodyLength;
    return bytes.size() < whole ? 0 : whole;
}

// One whole message, as WholeMessageLength measured it.
std::optional<Message> ParseMessage(std::string_view whole)
{
    Message message;
    message.littleEndian = whole[0] == 'l';
    message.type = static_cast<std::uint8_t>(whole[1]);
    MessageReader head(whole, message.littleEndian);
    head.Seek(12);
    // The value can be taken unchecked because WholeMessageLength found at least 16 bytes; call
    // this with nothing it has not measured.
    const std::size_t fieldsEnd = 16 + *head.Uint32();
    const std::size_t bodyFrom = (fieldsEnd + 7) / 8 * 8;
    // Starts at the message's first byte, not at the fields, to keep the alignment right, and
    // stops at their end, so that a wrong length in a field cannot read on into the body.
    MessageReader fields(whole.substr(0, fieldsEnd), message.littleEndian);
    fields.Seek(16);
    while (fields.At() < fieldsEnd) {
        if (!fields.Align(8) || fields.At() >= fieldsEnd)
            break;
        const auto code = fields.Byte();
        const auto type = fields.Signature();
        if (!code || !type || type->size() != 1)
            return std::nullopt;
        // The value is read even when its code is of no interest, as that is what moves the reader
        // on to the next field.
        if ((*type)[0] == 'u') {
            const auto value = fields.Uint32();
            if (!value)
                return std::nullopt;
            if (*code == 5)
                message.replySerial = value;
        } else if ((*type)[0] == 's' || (*type)[0] == 'o') {
            const auto value = fields.String();
            if (!value)
                return std::nullopt;
            if (*code == 3)
                message.member.assign(*value);
        } else if ((*type)[0] == 'g') {
            const auto signature = fields.Signature();
            if (!signature)
                return std::nullopt;
            if (*code == 8)
                message.signature.assign(*signature);
        } else {
            return std::nullopt; // no other kind of header field is defined
        }
    }
    message.body.assign(whole.substr(bodyFrom));
    return message;
}

// The next whole message on the connection, waiting for it until the deadline.
std::optional<Message> ReceiveMessage(Connection& connection)
{
    for (;;) {
        std::string& buffered = connection.Buffered();
        const auto length = WholeMessageLength(buffered);
        if (!length)
            return std::nullopt;
        // The buffer is looked at before waiting, since one read may have brought several
        // messages. The message is erased even when it cannot be parsed, and after parsing, which
        // still reads those bytes.
        if (*length > 0) {
            auto message = ParseMessage(std::string_view(buffered).substr(0, *length));
            buffered.erase(0, *length);
            return message;
        }
        if (!connection.ReceiveMore())
            return std::nullopt;
    }
}

// EXTERNAL wants the user's number as text with each character in hexadecimal: user 1000 is sent
// as "31303030".
std::string HexOf(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// The match rule below spells the same name out again, and Read compares signals with this one:
// the two have to stay the same.
constexpr std::string_view kAccessibilityBusName = "org.a11y.Bus";

// Only the session bus's word that the accessibility bus's name has changed
// hands reaches a connection that asks for this.
constexpr std::string_view kOwnerChangesRule = "type='signal',sender='org.freedesktop.DBus',"
                                               "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                               "arg0='org.a11y.Bus'";

// The address, empty when the session bus knows no accessibility bus, or
// nothing when it did not answer.
std::optional<std::string> AskOnce(Connection& connection, const LocalSocket& socket, SessionBusWatch watch)
{
    if (!connection.Open(socket))
        return std::nullopt;
    // The bus knows who we are from the socket; we name the same user.
    const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + HexOf(std::to_string(getuid())) + "\r\n";
    std::string line;
    // The bus answers "OK " and its own identifier when it accepts the user; rfind from position 0
    // tests for just that beginning. Any other line ends the attempt.
    if (!connection.Send(auth) || !connection.ReceiveLine(line) || line.rfind("OK ", 0) != 0)
        return std::nullopt;
    constexpr std::uint32_t kHello = 1;
    constexpr std::uint32_t kAddMatch = 2;
    constexpr std::uint32_t kGetAddress = 3;
    // The rule goes in before the question, so that a launcher that comes
    // between the answer and the rule is not missed.
    std::string questions =
        "BEGIN\r\n" + MethodCall(kHello, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (watch == SessionBusWatch::KeepWatching)
        questions += MethodCall(kAddMatch, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "AddMatch", kOwnerChangesRule);
    questions += MethodCall(kGetAddress, kAccessibilityBusName, "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    // BEGIN has no reply, so the calls can follow it in the same send. Hello must be the first of
    // them: the bus accepts no other call from a connection before it.
    if (!connection.Send(questions))
        return std::nullopt;
    for (;;) {
        const auto message = ReceiveMessage(connection);
        if (!message)
            return std::nullopt;
        // A message that replies to nothing has no serial here, and an empty optional is unequal
        // to any number, so signals are passed over too.
        if (message->replySerial != kGetAddress)
            continue; // the Hello's reply, the bus's signals
        // An empty string is an answer, and the caller stops at it; nothing at all makes it try
        // the next socket.
        if (message->type != kMethodReturn || message->signature != "s")
            return std::string(); // an error: no accessibility bus here
        MessageReader body(message->body, message->littleEndian);
        const auto address = body.String();
        return address ? std::string(*address) : std::string();
    }
}

} // namespace

// Keeps the connection alive for the watch. Its deadline bounds the questions and does not matter
// afterwards, as Read takes what has come without waiting.
struct AccessibilityBusOwnerWatch::Held {
    explicit Held(Clock::time_point deadline) : connection(deadline) {}
    Connection connection;
};

AccessibilityBusOwnerWatch::AccessibilityBusOwnerWatch(std::unique_ptr<Held> held) : held_(std::move(held)) {}

// Defined here, where Held is complete: the unique_ptr needs that to delete it, and with it close
// the connection.
AccessibilityBusOwnerWatch::~AccessibilityBusOwnerWatch() = default;

int AccessibilityBusOwnerWatch::Descriptor() const
{
    return held_->connection.Descriptor();
}

AccessibilityBusOwnerWatch::Heard AccessibilityBusOwnerWatch::Read()
{
    Connection& connection = held_->connection;
    // The result is kept until the buffer has been gone through: the bus may have sent a last
    // signal before it closed.
    const bool open = connection.ReceiveAvailable();
    Heard heard = Heard::Nothing;
    for (;;) {
        std::string& buffered = connection.Buffered();
        const auto length = WholeMessageLength(buffered);
        if (!length)
            return Heard::SessionBusGone; // not the bus speaking
        // The start of an unfinished message stays in the buffer, and a later call completes it.
        if (*length == 0)
            break;
        const auto message = ParseMessage(std::string_view(buffered).substr(0, *length));
        buffered.erase(0, *length);
        // Replies and other signals are dropped here. The check of the signature makes sure that
        // the body holds the three strings read below.
        if (!message || message->type != kSignal || message->member != "NameOwnerChanged" || message->signature != "sss")
            continue;
        MessageReader body(message->body, message->littleEndian);
        const auto name = body.String();
        body.String(); // the owner before
        const auto owner = body.String();
        // An empty new owner means that the name was given up, which is not reported. Several
        // changes read in one call come out as a single OwnerAppeared, even if the last of them
        // gave the name up.
        if (name == kAccessibilityBusName && owner && !owner->empty())
            heard = Heard::OwnerAppeared;
    }
    // A new owner is reported ahead of a closed connection; the next call meets the closed end
    // again and reports that.
    if (heard == Heard::Nothing && !open)
        return Heard::SessionBusGone;
    return heard;
}

SessionBusAnswer AskSessionBusForAccessibilityBus(std::string_view sessionAddress, std::chrono::milliseconds wait,
                                                  SessionBusWatch watch)
{
    // Shared by all the sockets: one that is slow to answer leaves less time for those after it.
    const auto deadline = Clock::now() + wait;
    for (const LocalSocket& socket : LocalSockets(sessionAddress)) {
        // On the heap because the watch may take it over. Otherwise it goes at the end of this
        // turn, which closes the connection before the next socket is tried.
        auto held = std::make_unique<AccessibilityBusOwnerWatch::Held>(deadline);
        if (std::optional<std::string> address = AskOnce(held->connection, socket, watch)) {
            SessionBusAnswer answer{std::move(*address), nullptr};
            // Moving `held` keeps open the very connection on which the match rule was added; the
            // bus drops a connection's rules when it closes. The watch is handed over even when
            // the address is empty, so the caller can hear of an accessibility bus that starts
            // later.
            if (watch == SessionBusWatch::KeepWatching)
                answer.watch.reset(new AccessibilityBusOwnerWatch(std::move(held)));
            return answer;
        }
        if (Clock::now() >= deadline)
            break;
    }
    return {};
}

} // namespace fltk_backend
