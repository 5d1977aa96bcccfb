// Two processes play the same packed game through the frame loop, each under
// a test backend that exchanges every frame's input and state checksum with
// the other over UDP on 127.0.0.1. Each peer predicts the other's input and,
// when the real input differs, loads the saved state of that frame from the
// ring and runs forward again. A relay between them drops, damages, delays,
// reorders, duplicates and replays datagrams on a seeded schedule; a second
// pair of processes talks directly. Both runs must agree on every confirmed
// frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Variable_BuiltIn.h"
#include "library/Function_Math.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "rooms/Layer.h"

namespace twopeer {

constexpr int32_t kFrames = 600;
constexpr int32_t kWindow = 8;      // frames a peer may run past the last confirmed one
constexpr int32_t kMaxInputs = 32;  // inputs one datagram carries
constexpr uint32_t kMagic = 0x31544252;
constexpr size_t kHeaderBytes = 36;
constexpr const char* kRoleVariable = "OSTREL_ROLLBACK_PEER";
constexpr const char* kStreamFrames[] = {"100", "300", "600"};

// ---------------------------------------------------------------------------
// The datagram: magic, sequence, the first input frame and the input count,
// the highest frame of the receiver's inputs the sender holds without a gap,
// the sender's last confirmed frame and its state checksum, the done flag and
// the input size, the inputs, then the checksum of all bytes before it.

struct Datagram {
    uint32_t seq = 0;
    int32_t first = 0, count = 0, ack = -1, checkFrame = -1;
    uint32_t checksum = 0;
    uint8_t done = 0, size = 0;
    std::vector<uint8_t> inputs;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t GetU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

std::vector<uint8_t> Encode(const Datagram& d)
{
    std::vector<uint8_t> out;
    PutU32(out, kMagic);
    PutU32(out, d.seq);
    PutU32(out, static_cast<uint32_t>(d.first));
    PutU32(out, static_cast<uint32_t>(d.count));
    PutU32(out, static_cast<uint32_t>(d.ack));
    PutU32(out, static_cast<uint32_t>(d.checkFrame));
    PutU32(out, d.checksum);
    out.push_back(d.done);
    out.push_back(d.size);
    out.push_back(0);
    out.push_back(0);
    PutU32(out, 0);
    out.insert(out.end(), d.inputs.begin(), d.inputs.end());
    PutU32(out, Rollback_Checksum(out.data(), static_cast<int32_t>(out.size())));
    return out;
}

// False for anything that is not a whole, undamaged datagram of this size.
bool Decode(const uint8_t* p, size_t length, int32_t inputSize, Datagram* d)
{
    if (length < kHeaderBytes + 4 || GetU32(p) != kMagic) return false;
    d->seq = GetU32(p + 4);
    d->first = static_cast<int32_t>(GetU32(p + 8));
    d->count = static_cast<int32_t>(GetU32(p + 12));
    d->ack = static_cast<int32_t>(GetU32(p + 16));
    d->checkFrame = static_cast<int32_t>(GetU32(p + 20));
    d->checksum = GetU32(p + 24);
    d->done = p[28];
    d->size = p[29];
    if (d->size != inputSize || d->count < 0 || d->count > kMaxInputs) return false;
    const size_t body = kHeaderBytes + static_cast<size_t>(d->count) * static_cast<size_t>(inputSize);
    if (length != body + 4) return false;
    if (GetU32(p + body) != Rollback_Checksum(p, static_cast<int32_t>(body))) return false;
    d->inputs.assign(p + kHeaderBytes, p + body);
    return true;
}

// What a player presses on a frame: a seeded pattern that changes every few
// frames, so the other peer's predictions are often wrong.
std::vector<uint8_t> ScriptedInput(int32_t player, int32_t frame, int32_t size)
{
    const int32_t hold = 2 + player * 3;
    uint32_t h = static_cast<uint32_t>(frame / hold) * 2654435761u ^ static_cast<uint32_t>(player + 1) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    for (int32_t k = 0; k < size; ++k) bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(h >> (8 * (k % 4)));
    return bytes;
}

// ---------------------------------------------------------------------------
// The test backend of one peer.

struct PeerCounts {
    int32_t rollbacks = 0, rolledFrames = 0, stalls = 0, damaged = 0, duplicates = 0, outOfWindow = 0;
    int32_t failedLoads = 0, confirmedChanged = 0, missingSlots = 0, compared = 0, mismatches = 0;
};

class NetBackend final : public Backend {
public:
    NetBackend(SessionListener* listener, int fd, const sockaddr_in& peer, int32_t local, int32_t inputSize)
        : m_listener(listener), m_fd(fd), m_peer(peer), m_local(local), m_size(inputSize)
    {
        Sync_Init(&m_sync, listener, kWindow, 2, inputSize);
        const size_t frames = kFrames + 2 * kWindow + kMaxInputs;
        m_localInputs.resize(frames);
        m_remote.resize(frames);
        m_remoteKnown.assign(frames, false);
        m_used.resize(frames);
        m_checksums.assign(kFrames + 1, 0);
        m_remoteChecksums.assign(kFrames + 1, -1);
    }
    ~NetBackend() override { Sync_Free(&m_sync); }

    int32_t Poll() override
    {
        if (!m_announced) Announce();
        const bool got = Receive();
        if (m_firstWrong < m_sync.frameCount) Rollback();
        Confirm();
        if (!m_sentThisFrame) Send();
        m_sentThisFrame = false;
        // A peer that cannot run waits briefly for the other instead of spinning.
        if (!got && (m_stalled || Finished())) {
            pollfd p = {m_fd, POLLIN, 0};
            poll(&p, 1, 1);
        }
        return ROLLBACK_OK;
    }
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) override
    {
        if (player.number < 1 || player.number > 2) return ROLLBACK_PLAYER_OUT_OF_RANGE;
        *handle = player.number - 1;
        return ROLLBACK_OK;
    }
    // The device bytes are ignored: the backend plays its player's pattern.
    int32_t AddLocalInput(int32_t handle, const uint8_t*, int32_t) override
    {
        if (handle != m_local) return ROLLBACK_PLAYER_OUT_OF_RANGE;
        const int32_t f = m_sync.frameCount;
        m_stalled = f < kFrames && f - (m_remoteFrontier + 1) >= kWindow;
        if (f >= kFrames || m_stalled) {
            if (m_stalled) ++m_counts.stalls;
            return ROLLBACK_NOT_SYNCHRONIZED;
        }
        if (f >= m_localCount) {
            m_localInputs[static_cast<size_t>(f)] = ScriptedInput(m_local, f, m_size);
            m_localCount = f + 1;
        }
        return ROLLBACK_OK;
    }
    int32_t SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags) override
    {
        const int32_t f = m_sync.frameCount;
        if (f == 0 && !m_savedFirst) {
            Sync_SaveCurrentFrame(&m_sync);
            m_checksums[0] = Sync_GetLastSavedFrame(&m_sync).checksum;
            m_savedFirst = true;
        }
        std::vector<uint8_t> remote(static_cast<size_t>(m_size), 0);
        if (m_remoteKnown[static_cast<size_t>(f)]) remote = m_remote[static_cast<size_t>(f)];
        else if (m_remoteFrontier >= 0) remote = m_remote[static_cast<size_t>(m_remoteFrontier)];  // the prediction
        m_used[static_cast<size_t>(f)] = remote;
        const std::vector<uint8_t>& local = m_localInputs[static_cast<size_t>(f)];
        if (length >= 2 * m_size) {
            memcpy(out + m_local * m_size, local.data(), static_cast<size_t>(m_size));
            memcpy(out + (1 - m_local) * m_size, remote.data(), static_cast<size_t>(m_size));
        }
        if (disconnectFlags) *disconnectFlags = 0;
        return ROLLBACK_OK;
    }
    int32_t AdvanceFrame() override
    {
        Sync_IncrementFrame(&m_sync);
        const int32_t k = m_sync.frameCount;

        if (k <= m_confirmed) ++m_counts.confirmedChanged;
        if (k <= kFrames) m_checksums[static_cast<size_t>(k)] = Sync_GetLastSavedFrame(&m_sync).checksum;
        if (!m_rerunning) {
            Confirm();
            Send();
            m_sentThisFrame = true;
        }
        return ROLLBACK_OK;
    }
    int32_t GetConfirmedFrame() override { return m_remoteFrontier; }

    // All frames confirmed and the other peer holds all of this one's inputs.
    bool Finished() const { return m_confirmed == kFrames && (m_remoteAck >= kFrames - 1 || m_remoteDone); }
    bool RemoteDone() const { return m_remoteDone; }
    int32_t DoneSends() const { return m_doneSends; }
    int32_t Confirmed() const { return m_confirmed; }

    std::string Report()
    {
        for (int32_t k = 0; k <= kFrames; ++k) {
            if (m_remoteChecksums[static_cast<size_t>(k)] < 0 || k > m_confirmed) continue;
            ++m_counts.compared;
            if (static_cast<uint32_t>(m_remoteChecksums[static_cast<size_t>(k)]) != m_checksums[static_cast<size_t>(k)])
                ++m_counts.mismatches;
        }
        std::ostringstream out;
        const PeerCounts& c = m_counts;
        out << "confirmed " << m_confirmed << "\nrollbacks " << c.rollbacks << "\nrolled " << c.rolledFrames
            << "\nstalls " << c.stalls << "\ndamaged " << c.damaged << "\nduplicates " << c.duplicates
            << "\nwindow " << c.outOfWindow << "\nfailedLoads " << c.failedLoads << "\nconfirmedChanged "
            << c.confirmedChanged << "\nmissingSlots " << c.missingSlots << "\ncompared " << c.compared
            << "\nmismatches " << c.mismatches << "\n";
        for (int32_t k = 0; k <= kFrames; ++k) out << "frame " << k << " " << m_checksums[static_cast<size_t>(k)] << "\n";
        for (const auto& [frame, bytes] : m_streams) {
            out << "stream " << frame << " ";
            for (uint8_t b : bytes) out << static_cast<char>('a' + (b >> 4)) << static_cast<char>('a' + (b & 15));
            out << "\n";
        }
        return out.str();
    }

private:
    void Event(std::initializer_list<int32_t> fields)
    {
        std::vector<uint8_t> record;
        for (int32_t v : fields) PutU32(record, static_cast<uint32_t>(v));
        m_listener->OnEvent(record.data(), static_cast<int32_t>(record.size()));
    }
    void Announce()
    {
        m_announced = true;
        Event({ROLLBACK_EVENT_CONNECTED, 1 - m_local});
        Event({ROLLBACK_EVENT_PLAYER_ASSIGNED, m_local, 2, -1});
        Event({ROLLBACK_EVENT_RUNNING});
    }

    // Reads every waiting datagram; true when one was accepted.
    bool Receive()
    {
        bool accepted = false;
        uint8_t buffer[2048];
        for (;;) {
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) break;
            Datagram d;
            if (!Decode(buffer, static_cast<size_t>(n), m_size, &d)) {
                ++m_counts.damaged;
                continue;
            }
            const int32_t last = d.first + d.count - 1;
            const bool staleSeq = d.seq + 64 <= m_highestSeq;
            const bool framesOutside = d.first < 0 || (d.count > 0 && (last >= kFrames || last > m_sync.frameCount + 2 * kWindow));
            const bool badAck = d.ack < -1 || d.ack >= m_localCount;
            const bool badCheck = d.checkFrame < -1 || d.checkFrame > kFrames;
            if (staleSeq || framesOutside || badAck || badCheck) {
                ++m_counts.outOfWindow;
                continue;
            }
            if (!m_seen.insert(d.seq).second) {
                ++m_counts.duplicates;
                continue;
            }
            if (d.seq > m_highestSeq) m_highestSeq = d.seq;
            accepted = true;
            Accept(d);
        }
        return accepted;
    }
    void Accept(const Datagram& d)
    {
        if (d.ack > m_remoteAck) m_remoteAck = d.ack;
        if (d.done) m_remoteDone = true;
        if (d.checkFrame >= 0) m_remoteChecksums[static_cast<size_t>(d.checkFrame)] = d.checksum;
        for (int32_t i = 0; i < d.count; ++i) {
            const size_t k = static_cast<size_t>(d.first + i);
            if (m_remoteKnown[k]) continue;
            const auto at = d.inputs.begin() + static_cast<long>(i * m_size);
            m_remote[k].assign(at, at + m_size);
            m_remoteKnown[k] = true;
            if (static_cast<int32_t>(k) < m_sync.frameCount && m_used[k] != m_remote[k] &&
                static_cast<int32_t>(k) < m_firstWrong)
                m_firstWrong = static_cast<int32_t>(k);
        }
        while (m_remoteKnown[static_cast<size_t>(m_remoteFrontier + 1)]) ++m_remoteFrontier;
    }

    // Loads the first frame that ran on a wrong prediction and runs forward
    // again to the current frame.
    void Rollback()
    {
        const int32_t target = m_sync.frameCount, from = m_firstWrong;
        m_firstWrong = INT_MAX;
        if (!Sync_LoadFrame(&m_sync, from)) {
            ++m_counts.failedLoads;
            return;
        }
        ++m_counts.rollbacks;
        m_counts.rolledFrames += target - from;
        m_rerunning = true;
        while (m_sync.frameCount < target)
            if (!m_listener->AdvanceFrame()) break;
        m_rerunning = false;
    }

    // Frames whose inputs are all real are final: their checksums are kept
    // and compared with the other peer's.
    void Confirm()
    {
        if (!m_savedFirst) return;
        const int32_t upTo = std::min(m_remoteFrontier + 1, m_sync.frameCount);
        for (int32_t k = m_confirmed + 1; k <= upTo; ++k) {
            const SavedFrame& slot = m_sync.ring[k % SYNC_RING_SLOTS];
            if (slot.frame != k || slot.state == nullptr) {
                ++m_counts.missingSlots;
                continue;
            }
            if (k == 100 || k == 300 || k == 600) m_streams[k].assign(slot.state, slot.state + slot.stateSize);
        }
        if (upTo > m_confirmed) m_confirmed = upTo;
    }
    void Send()
    {
        Datagram d;
        d.seq = ++m_seq;
        d.first = m_remoteAck + 1;
        d.count = std::max(0, std::min(m_localCount - d.first, kMaxInputs));
        d.ack = m_remoteFrontier;
        d.checkFrame = m_confirmed;
        d.checksum = m_confirmed >= 0 ? m_checksums[static_cast<size_t>(m_confirmed)] : 0;
        d.done = Finished() ? 1 : 0;
        d.size = static_cast<uint8_t>(m_size);
        for (int32_t i = 0; i < d.count; ++i) {
            const std::vector<uint8_t>& in = m_localInputs[static_cast<size_t>(d.first + i)];
            d.inputs.insert(d.inputs.end(), in.begin(), in.end());
        }
        if (d.done) ++m_doneSends;
        const std::vector<uint8_t> bytes = Encode(d);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
    }

    SessionListener* m_listener;
    int m_fd;
    sockaddr_in m_peer;
    int32_t m_local, m_size;
    Sync m_sync;
    bool m_announced = false, m_savedFirst = false, m_rerunning = false, m_stalled = false, m_sentThisFrame = false;
    bool m_remoteDone = false;
    int32_t m_localCount = 0;       // local inputs made so far (frames 0 ..)
    int32_t m_remoteFrontier = -1;  // the other's inputs known without a gap up to here
    int32_t m_remoteAck = -1;       // this peer's inputs the other holds without a gap
    int32_t m_firstWrong = INT_MAX;
    int32_t m_confirmed = -1;
    int32_t m_doneSends = 0;
    uint32_t m_seq = 0, m_highestSeq = 0;
    std::unordered_set<uint32_t> m_seen;
    std::vector<std::vector<uint8_t>> m_localInputs, m_remote, m_used;
    std::vector<bool> m_remoteKnown;
    std::vector<uint32_t> m_checksums;
    std::vector<int64_t> m_remoteChecksums;
    std::map<int32_t, std::vector<uint8_t>> m_streams;
    PeerCounts m_counts;
};

// ---------------------------------------------------------------------------
// The game: a controller makes two ships at the rollback start; each ship
// moves by its player's input and fires bullets; rocks fall on random paths;
// a bullet that meets a rock destroys both and counts a hit in a struct the
// ships share. Every object is managed.

enum GameObject : int32_t { kController, kRock, kShip, kBullet };

double Number(CInstance* i, const char* name)
{
    RValue* v = i->FindValue(name);
    return v && KindOf(v) == VALUE_NUMBER ? v->val : 0;
}

void SetNumber(ZBObjectBase* o, const char* name, double v) { o->AddReal(name, v, PROP_DEFAULT); }

bool Alive(CInstance* i) { return !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)); }

void DestroyInstance(CInstance* i) { Instance_DestroyTarget(i, i, TARGET_SELF, true, false); }

void ControllerStart(CInstance* self, CInstance*)
{
    if (Number(self, "started") != 0) return;
    SetNumber(self, "started", 1);
    RValue team;
    RValue_SetNewStruct(&team);
    SetNumber(team.pObj, "hits", 0);
    for (int32_t p = 0; p < 2; ++p) {
        CInstance* ship = Command_Create(kShip, 100.0f + 200.0f * static_cast<float>(p), 400, 0, nullptr, nullptr);
        SetNumber(ship, "player", p);
        ship->AddRValue("team", &team, PROP_DEFAULT);
        RValue trail;
        RValue_InitArray(&trail);
        ship->AddRValue("trail", &trail, PROP_DEFAULT);
        RValue_Release(&trail);
    }
    RValue_Release(&team);
}

void ControllerStep(CInstance* self, CInstance*)
{
    const double t = Number(self, "t") + 1;
    SetNumber(self, "t", t);
    if (static_cast<int64_t>(t) % 9 == 0)
        Command_Create(kRock, static_cast<float>(Random_Int(400)), 0, 0, nullptr, nullptr);
}

void ShipStep(CInstance* self, CInstance*)
{
    RValue in = CallBuiltin("rollback_get_input", {testval::Num(Number(self, "player"))});
    auto key = [&](const char* name) { return in.pObj && in.pObj->FindValue(name) ? in.pObj->FindValue(name)->val : 0; };
    self->m_x += static_cast<float>(3 * (key("right") - key("left")));
    self->m_y += static_cast<float>(3 * (key("down") - key("up")));
    const double cool = Number(self, "cool");
    if ((key("space_pressed") != 0 || key("z") != 0) && cool <= 0) {
        CInstance* b = Command_Create(kBullet, self->m_x, self->m_y, 0, nullptr, nullptr);
        RValue owner;
        RValue_InitRef(&owner, REFTYPE_INSTANCE, self->m_id);
        b->AddRValue("owner", &owner, PROP_DEFAULT);
        SetNumber(b, "life", 40);
        SetNumber(self, "cool", 4);
    } else {
        SetNumber(self, "cool", cool - 1);
    }
    RValue* trail = self->FindValue("trail");
    if (trail && KindOf(trail) == VALUE_ARRAY) {
        RValue x;
        RValue_InitReal(&x, self->m_x);
        const int32_t n = trail->pRefArray ? trail->pRefArray->length : 0;
        Array_SetValue(trail, &x, nullptr, n % 4);
    }
    RValue_Release(&in);
}

void BulletStep(CInstance* self, CInstance*)
{
    self->m_y -= 6;
    const double life = Number(self, "life") - 1;
    SetNumber(self, "life", life);
    for (CInstance* r = g_RunRoom->m_active.first; r; r = r->m_roomNext) {
        if (r->m_objectIndex != kRock || !Alive(r)) continue;
        if (std::abs(r->m_x - self->m_x) < 14 && std::abs(r->m_y - self->m_y) < 14) {
            RValue* owner = self->FindValue("owner");
            CInstance* ship = owner && KindOf(owner) == VALUE_REF
                                  ? Instance_FindById(static_cast<int32_t>(owner->v64 & 0xFFFFFFFF))
                                  : nullptr;
            RValue* team = ship ? ship->FindValue("team") : nullptr;
            if (team && KindOf(team) == VALUE_STRUCT) {
                RValue* hits = team->pObj->FindValue("hits");
                SetNumber(team->pObj, "hits", (hits ? hits->val : 0) + 1);
            }
            DestroyInstance(r);
            DestroyInstance(self);
            return;
        }
    }
    if (life <= 0 || self->m_y < -20) DestroyInstance(self);
}

void RockStep(CInstance* self, CInstance*)
{
    self->m_y += static_cast<float>(1 + Random_Int(3));
    self->m_x += static_cast<float>(static_cast<int32_t>(Random_Int(5)) - 2);
    if (self->m_y > 480) DestroyInstance(self);
}

// ---------------------------------------------------------------------------
// Sockets and processes.

int BoundSocket(sockaddr_in* address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    *address = a;
    return fd;
}

// Starts this test program as a peer: the child test only, with its player,
// socket, the address it sends to and the file it reports into.
pid_t StartPeer(int32_t player, int fd, const sockaddr_in& sendTo, const std::string& report)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const std::string role = std::to_string(player) + ":" + std::to_string(fd) + ":" +
                             std::to_string(ntohs(sendTo.sin_port)) + ":" + report;
    setenv(kRoleVariable, role.c_str(), 1);
    const char* argv[] = {"test_rollback", "--gtest_filter=RollbackPeerChild.*", nullptr};
    // Its own test output is kept beside its report.
    const int out = open((report + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execv("/proc/self/exe", const_cast<char**>(argv));
    _exit(127);
}

// The relay's schedule for one direction, seeded: every datagram from the
// sender is dropped, damaged, duplicated or replayed later, and held for 0 to
// 8 of the sender's datagrams (so it arrives late and out of order).
struct RelayCounts {
    int32_t forwarded = 0, dropped = 0, damaged = 0, duplicated = 0, replayed = 0, delayed = 0;
};

struct RelayDirection {
    int from = -1, to = -1;  // the socket it reads, the socket it sends from
    sockaddr_in dest = {};
    std::mt19937 random;
    int64_t received = 0;
    struct Held {
        int64_t at;
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> held;
    std::vector<std::vector<uint8_t>> history;
    RelayCounts counts;

    void Forward(const std::vector<uint8_t>& bytes)
    {
        sendto(to, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
        ++counts.forwarded;
    }
    void Hold(std::vector<uint8_t> bytes)
    {
        const int64_t delay = static_cast<int64_t>(random() % 9);
        if (delay > 0) ++counts.delayed;
        held.push_back({received + delay, std::move(bytes)});
    }
    void Release(bool all)
    {
        for (auto it = held.begin(); it != held.end();) {
            if (all || it->at <= received) {
                Forward(it->bytes);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    void Take(std::vector<uint8_t> bytes)
    {
        ++received;
        history.push_back(bytes);
        const uint32_t roll = random() % 100;
        if (roll < 8) {
            ++counts.dropped;
        } else if (roll < 12) {
            ++counts.damaged;
            if (random() % 2) bytes.resize(random() % bytes.size());
            else bytes[random() % bytes.size()] ^= 0x5A;
            Hold(std::move(bytes));
        } else if (roll < 17) {
            ++counts.duplicated;
            Hold(bytes);
            Hold(std::move(bytes));
        } else if (roll < 20 && history.size() > 100) {
            ++counts.replayed;
            Hold(history[history.size() - 100]);
            Hold(std::move(bytes));
        } else {
            Hold(std::move(bytes));
        }
        Release(false);
    }
};

struct PeerReport {
    std::map<std::string, int64_t> counts;
    std::vector<uint32_t> checksums;
    std::map<std::string, std::string> streams;
};

PeerReport ReadReport(const std::string& path)
{
    PeerReport r;
    std::ifstream in(path);
    std::string key;
    while (in >> key) {
        if (key == "frame") {
            int32_t frame = 0;
            uint32_t checksum = 0;
            in >> frame >> checksum;
            r.checksums.push_back(checksum);
        } else if (key == "stream") {
            std::string frame, bytes;
            in >> frame >> bytes;
            r.streams[frame] = bytes;
        } else {
            in >> r.counts[key];
        }
    }
    return r;
}

// The first frame whose checksums differ, -1 when none does.
int32_t FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t k = 0; k < a.size() || k < b.size(); ++k)
        if (k >= a.size() || k >= b.size() || a[k] != b[k]) return static_cast<int32_t>(k);
    return -1;
}

// Runs the two peers, through a relay when `relaySeed` is non-zero; the exit
// codes and reports of both.
struct PeerRun {
    int exit[2] = {-1, -1};
    PeerReport peers[2];
    RelayCounts relay[2];
    std::string output[2];  // a peer's own test output, kept when it failed
};

PeerRun RunPeers(uint32_t relaySeed, const std::string& folder)
{
    PeerRun run;
    sockaddr_in peerAddress[2], relayAddress[2];
    int peerFd[2], relayFd[2] = {-1, -1};
    for (int p = 0; p < 2; ++p) peerFd[p] = BoundSocket(&peerAddress[p]);
    RelayDirection dir[2];
    if (relaySeed != 0) {
        for (int p = 0; p < 2; ++p) relayFd[p] = BoundSocket(&relayAddress[p]);
        // Direction p carries peer p's datagrams: read on relay socket p,
        // sent from the other relay socket to the other peer.
        for (int p = 0; p < 2; ++p) {
            dir[p].from = relayFd[p];
            dir[p].to = relayFd[1 - p];
            dir[p].dest = peerAddress[1 - p];
            dir[p].random.seed(relaySeed * 2 + static_cast<uint32_t>(p));
        }
    }
    pid_t pid[2];
    for (int p = 0; p < 2; ++p) {
        const sockaddr_in& sendTo = relaySeed != 0 ? relayAddress[p] : peerAddress[1 - p];
        pid[p] = StartPeer(p, peerFd[p], sendTo, folder + "/peer" + std::to_string(p));
    }
    for (int p = 0; p < 2; ++p) close(peerFd[p]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    bool running[2] = {pid[0] > 0, pid[1] > 0};
    while (running[0] || running[1]) {
        if (std::chrono::steady_clock::now() > deadline) {
            for (int p = 0; p < 2; ++p)
                if (running[p]) kill(pid[p], SIGKILL);
        }
        if (relaySeed != 0) {
            pollfd fds[2] = {{relayFd[0], POLLIN, 0}, {relayFd[1], POLLIN, 0}};
            poll(fds, 2, 5);
            uint8_t buffer[2048];
            for (int p = 0; p < 2; ++p) {
                ssize_t n;
                while ((n = recv(relayFd[p], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                    dir[p].Take(std::vector<uint8_t>(buffer, buffer + n));
            }
        } else {
            usleep(5000);
        }
        for (int p = 0; p < 2; ++p) {
            int status = 0;
            if (!running[p] || waitpid(pid[p], &status, WNOHANG) != pid[p]) continue;
            running[p] = false;
            run.exit[p] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // What the relay still holds of a peer that ended goes out now.
            if (relaySeed != 0) dir[p].Release(true);
        }
    }
    for (int p = 0; p < 2; ++p) {
        if (relayFd[p] >= 0) close(relayFd[p]);
        run.relay[p] = dir[p].counts;
        run.peers[p] = ReadReport(folder + "/peer" + std::to_string(p));
        if (run.exit[p] != 0) {
            std::ifstream in(folder + "/peer" + std::to_string(p) + ".out");
            run.output[p].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return run;
}

// ---------------------------------------------------------------------------
// The game in a peer process.

struct PeerGameTest : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Variable_BuiltIn_Init();
        g_Rollback = RollbackState{};
        g_RollbackInputs = RollbackInputs{};
    }
    void TearDown() override
    {
        rollback_test::ResetRollback();
        roomtest::TwoRoomGameTest::TearDown();
    }
    // The packed game: room 0 holds the controller and a rock.
    void LoadGame()
    {
        objtest::ObjectDef controller("obj_controller", -1,
                                      {{EVENT_OTHER, 77, ControllerStart}, {EVENT_STEP, 0, ControllerStep}});
        objtest::ObjectDef rock("obj_rock", -1, {{EVENT_STEP, 0, RockStep}});
        objtest::ObjectDef ship("obj_ship", -1, {{EVENT_STEP, 0, ShipStep}});
        objtest::ObjectDef bullet("obj_bullet", -1, {{EVENT_STEP, 0, BulletStep}});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({controller, rock, ship, bullet}));
        for (int32_t o = kController; o <= kBullet; ++o) Object_FindByIndex(o)->m_flags |= OBJECT_MANAGED;
    }
    // A session with a player on the other machine, as a backend for remote
    // players would set it up.
    static void StartSession(NetBackend* backend)
    {
        RollbackState& s = g_Rollback;
        Rollback_EnsureInputDefinition();
        s.sessionType = ROLLBACK_REMOTE;
        s.createCalled = s.sessionActive = s.hookInstalled = s.rollbackActive = true;
        g_RollbackGameRunning = 1;
        g_RandomSeedReadOnly = true;
        // The step's parts, as the runner record's wiring hands them over.
        Run_InstallRollbackSteps();
        Session_Create();
        Session_SetBackend(backend);
    }
};

}  // namespace twopeer

using namespace twopeer;

// One peer (selected only by RunPeers): plays until every frame up to 600 is
// confirmed on both sides, then writes its report.
struct RollbackPeerChild : PeerGameTest {};

TEST_F(RollbackPeerChild, Plays)
{
    const char* role = getenv(kRoleVariable);
    if (role == nullptr) GTEST_SKIP() << "runs only as a peer of the two-process test";
    int32_t player = 0, fd = -1, port = 0;
    char report[512] = {};
    ASSERT_EQ(sscanf(role, "%d:%d:%d:%511s", &player, &fd, &port, report), 4);
    LoadGame();
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(static_cast<uint16_t>(port));
    ConsoleCapture quiet;
    auto* backend = new NetBackend(Rollback_Listener(), fd, peer, player, 2);
    StartSession(backend);
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    Layer_CreateInRoom(g_RunRoom, 0, "Instances");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    // After both are done a few more done datagrams go out, so that the other
    // peer learns it too.
    while (!(backend->Finished() && backend->RemoteDone() && backend->DoneSends() >= 24) &&
           std::chrono::steady_clock::now() < deadline && g_RunState.running == 1)
        Run_Frame();
    EXPECT_TRUE(backend->Finished()) << "confirmed up to " << backend->Confirmed();
    std::ofstream(report) << backend->Report();
}

TEST(RollbackTwoPeers, PeersAgreeThroughALossyRelayAndWithout)
{
    if (getenv(kRoleVariable)) GTEST_SKIP();
    char folderName[] = "/tmp/ostrel-rollback-peers-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    const PeerRun relayed = RunPeers(20261218, folder);
    std::filesystem::create_directory(folder + "/direct");
    const PeerRun direct = RunPeers(0, folder + "/direct");
    std::filesystem::remove_all(folder);

    for (const PeerRun* run : {&relayed, &direct}) {
        const char* what = run == &relayed ? "relayed" : "direct";
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(std::string(what) + " peer " + std::to_string(p));
            ASSERT_EQ(run->exit[p], 0) << run->output[p].substr(0, 20000);
            const PeerReport& r = run->peers[p];
            auto count = [&](const char* name) {
                auto it = r.counts.find(name);
                return it == r.counts.end() ? -1 : it->second;
            };
            EXPECT_EQ(count("confirmed"), kFrames);
            EXPECT_EQ(count("failedLoads"), 0);
            EXPECT_EQ(count("confirmedChanged"), 0);
            EXPECT_EQ(count("missingSlots"), 0);
            EXPECT_EQ(count("mismatches"), 0) << "checksums received from the other peer";
            EXPECT_GT(count("compared"), 0);
            ASSERT_EQ(r.checksums.size(), static_cast<size_t>(kFrames + 1));
            for (const char* frame : kStreamFrames) EXPECT_FALSE(r.streams.count(frame) == 0) << frame;
        }
        EXPECT_EQ(FirstDifference(run->peers[0].checksums, run->peers[1].checksums), -1) << what;
        for (const char* frame : kStreamFrames)
            EXPECT_TRUE(run->peers[0].streams.at(frame) == run->peers[1].streams.at(frame)) << what << " " << frame;
    }
    // Real rollbacks happened, and what the relay did to the datagrams was
    // noticed and dropped.
    auto sum = [&](const char* name) { return relayed.peers[0].counts.at(name) + relayed.peers[1].counts.at(name); };
    EXPECT_GT(sum("rollbacks"), 10);
    EXPECT_GT(sum("rolled"), sum("rollbacks"));
    EXPECT_GT(relayed.relay[0].damaged + relayed.relay[1].damaged, 0);
    EXPECT_GT(sum("damaged"), 0);
    EXPECT_GT(sum("duplicates"), 0);
    EXPECT_GT(sum("window"), 0);
    EXPECT_GT(relayed.relay[0].delayed, 0);
    // The run without the relay reaches the same states.
    EXPECT_EQ(FirstDifference(relayed.peers[0].checksums, direct.peers[0].checksums), -1);
    EXPECT_TRUE(relayed.peers[0].streams == direct.peers[0].streams);
}
