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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace fltk_backend {
namespace {

using Clock = std::chrono::steady_clock;

// --- Addresses ---------------------------------------------------------------

struct LocalSocket {
    std::string path;
    bool abstract = false;
};

// A value in an address escapes bytes as %XX.
std::string Unescaped(std::string_view value)
{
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

std::vector<LocalSocket> LocalSockets(std::string_view address)
{
    std::vector<LocalSocket> sockets;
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
            try {
                if (pair.substr(0, 5) == "path=")
                    socket = {Unescaped(pair.substr(5)), false};
                else if (pair.substr(0, 9) == "abstract=")
                    socket = {Unescaped(pair.substr(9)), true};
            } catch (const std::exception&) {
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
    explicit Connection(Clock::time_point deadline) : deadline_(deadline) {}
    ~Connection()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const LocalSocket& socket)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = socket.abstract ? 1 : 0;
        if (socket.path.size() + offset + 1 > sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path + offset, socket.path.data(), socket.path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.path.size() + (socket.abstract ? 0 : 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }

    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Exactly `count` more bytes into `into`, or false by the deadline.
    bool Receive(std::size_t count, std::string& into)
    {
        while (buffered_.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            pollfd ready{fd_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
                return false;
            char chunk[4096];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            buffered_.append(chunk, static_cast<std::size_t>(got));
        }
        into.assign(buffered_, 0, count);
        buffered_.erase(0, count);
        return true;
    }

    // One line of the authentication, without its CR LF.
    bool ReceiveLine(std::string& line)
    {
        line.clear();
        std::string byte;
        while (line.size() < 512) {
            if (!Receive(1, byte))
                return false;
            if (byte[0] == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            line += byte;
        }
        return false;
    }

private:
    int fd_ = -1;
    Clock::time_point deadline_;
    std::string buffered_;
};

// --- Messages out ------------------------------------------------------------

class MessageWriter {
public:
    void Byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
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
    void String(std::string_view text)
    {
        Uint32(static_cast<std::uint32_t>(text.size()));
        bytes_.append(text);
        bytes_ += '\0';
    }
    void Signature(std::string_view signature)
    {
        Byte(static_cast<std::uint8_t>(signature.size()));
        bytes_.append(signature);
        bytes_ += '\0';
    }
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

// A method call without arguments, allowed to start its destination.
std::string MethodCall(std::uint32_t serial, std::string_view destination, std::string_view path,
                       std::string_view interface, std::string_view member)
{
    enum : std::uint8_t { kPath = 1, kInterface = 2, kMember = 3, kDestination = 6 };
    MessageWriter message;
    message.Byte('l');
    message.Byte(1); // a method call
    message.Byte(0);
    message.Byte(1); // the protocol's version
    message.Uint32(0); // no body
    message.Uint32(serial);
    const std::size_t lengthAt = message.Size();
    message.Uint32(0);
    const std::size_t fieldsFrom = message.Size();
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
    message.PutUint32At(lengthAt, static_cast<std::uint32_t>(message.Size() - fieldsFrom));
    message.Align(8);
    return message.Bytes();
}

// --- Messages in -------------------------------------------------------------

class MessageReader {
public:
    MessageReader(std::string_view bytes, bool littleEndian) : bytes_(bytes), little_(littleEndian) {}

    bool Align(std::size_t to)
    {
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
            const auto byte = static_cast<std::uint8_t>(bytes_[at_ + static_cast<std::size_t>(little_ ? i : 3 - i)]);
            value |= static_cast<std::uint32_t>(byte) << (8 * i);
        }
        at_ += 4;
        return value;
    }
    std::optional<std::string_view> String()
    {
        const auto length = Uint32();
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

struct Reply {
    std::uint8_t type = 0;
    std::optional<std::uint32_t> replySerial;
    std::string signature;
    std::string body;
    bool littleEndian = true;
};

// The next whole message on the connection.
std::optional<Reply> ReceiveMessage(Connection& connection)
{
    constexpr std::uint32_t kLargest = 1 << 20; // no answer to our questions comes near it
    std::string fixed;
    if (!connection.Receive(16, fixed) || (fixed[0] != 'l' && fixed[0] != 'B'))
        return std::nullopt;
    Reply reply;
    reply.littleEndian = fixed[0] == 'l';
    reply.type = static_cast<std::uint8_t>(fixed[1]);
    MessageReader head(fixed, reply.littleEndian);
    head.Seek(4);
    const auto bodyLength = head.Uint32();
    head.Uint32(); // its serial
    const auto fieldsLength = head.Uint32();
    if (!bodyLength || !fieldsLength || *bodyLength > kLargest || *fieldsLength > kLargest)
        return std::nullopt;
    const std::size_t fieldsEnd = 16 + *fieldsLength;
    const std::size_t bodyFrom = (fieldsEnd + 7) / 8 * 8;
    std::string rest;
    if (!connection.Receive(bodyFrom - 16 + *bodyLength, rest))
        return std::nullopt;
    const std::string whole = fixed + rest;
    MessageReader fields(std::string_view(whole).substr(0, fieldsEnd), reply.littleEndian);
    fields.Seek(16);
    while (fields.At() < fieldsEnd) {
        if (!fields.Align(8) || fields.At() >= fieldsEnd)
            break;
        const auto code = fields.Byte();
        const auto type = fields.Signature();
        if (!code || !type || type->size() != 1)
            return std::nullopt;
        if ((*type)[0] == 'u') {
            const auto value = fields.Uint32();
            if (!value)
                return std::nullopt;
            if (*code == 5)
                reply.replySerial = value;
        } else if ((*type)[0] == 's' || (*type)[0] == 'o') {
            if (!fields.String())
                return std::nullopt;
        } else if ((*type)[0] == 'g') {
            const auto signature = fields.Signature();
            if (!signature)
                return std::nullopt;
            if (*code == 8)
                reply.signature.assign(*signature);
        } else {
            return std::nullopt; // no other kind of header field is defined
        }
    }
    reply.body = whole.substr(bodyFrom);
    return reply;
}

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

std::string AskOnce(const LocalSocket& socket, Clock::time_point deadline)
{
    Connection connection(deadline);
    if (!connection.Open(socket))
        return {};
    // The bus knows who we are from the socket; we name the same user.
    const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + HexOf(std::to_string(getuid())) + "\r\n";
    std::string line;
    if (!connection.Send(auth) || !connection.ReceiveLine(line) || line.rfind("OK ", 0) != 0)
        return {};
    constexpr std::uint32_t kHello = 1;
    constexpr std::uint32_t kGetAddress = 2;
    const std::string questions =
        "BEGIN\r\n" +
        MethodCall(kHello, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello") +
        MethodCall(kGetAddress, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    if (!connection.Send(questions))
        return {};
    for (;;) {
        const auto message = ReceiveMessage(connection);
        if (!message)
            return {};
        if (message->replySerial != kGetAddress)
            continue; // the Hello's reply, the bus's signals
        if (message->type != 2 || message->signature != "s")
            return {}; // an error: no accessibility bus here
        MessageReader body(message->body, message->littleEndian);
        const auto address = body.String();
        return address ? std::string(*address) : std::string();
    }
}

} // namespace

std::string AskSessionBusForAccessibilityBus(std::string_view sessionAddress, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    for (const LocalSocket& socket : LocalSockets(sessionAddress)) {
        std::string address = AskOnce(socket, deadline);
        if (!address.empty())
            return address;
        if (Clock::now() >= deadline)
            break;
    }
    return {};
}

} // namespace fltk_backend
