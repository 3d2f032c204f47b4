/*
 * Packs files into a tar archive with a list of their SHA-256 sums, and reads such an archive
 * back. writeArchive streams each source through one buffer into the sum and the output, then adds
 * the list and the end marker. extractArchive makes a single pass over the same layout and writes
 * members out as it meets them, so the sums are compared only once the files are on disk. Both
 * lean on the same field offsets in the header helpers, which have to change together. Neither
 * function deletes what it has written when it throws; the descriptors are closed by Fd.
 */
#include "maintenance/backup_archive.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tq::store {

namespace {

constexpr std::size_t kBlock = 512;
// A whole number of blocks (1048576 / 512 = 2048), so a full buffer in extractArchive ends on a
// block boundary.
constexpr std::size_t kBuffer = 1 << 20;
constexpr const char* kSums = "SHA256SUMS";
using Block = std::array<unsigned char, kBlock>;

// Reads errno, so call it straight after the call that failed, before another one can change it.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file)
{
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

// Owns one descriptor and is not copyable, since two owners would close the same number twice.
// O_NOFOLLOW refuses a path whose last part is a symbolic link; the mode 0600 counts only when
// O_CREAT makes the file.
class Fd {
public:
    Fd(const std::filesystem::path& file, int flags)
        : m_fd(::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600))
        , m_file(file)
    {
        if (m_fd < 0)
            fail("cannot open", file);
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    void write(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        // The kernel may take fewer bytes than offered, so the loop goes on from where it stopped;
        // a signal before any byte moved just repeats the call.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail("cannot write", m_file);
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    // Reads `size` bytes or up to the end; how many it read.
    std::size_t read(void* data, std::size_t size)
    {
        auto* bytes = static_cast<char*>(data);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(m_fd, bytes + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail("cannot read", m_file);
            // End of file is the only way to return less than `size`, which lets extractArchive
            // treat a short count as a truncated archive.
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
    void sync()
    {
        if (::fsync(m_fd) != 0)
            fail("cannot sync", m_file);
    }
    void close()
    {
        const int fd = m_fd;
        // Cleared before the close, so the destructor does not close the number again, even when
        // this close fails. Unlike the destructor, this method reports the error.
        m_fd = -1;
        if (::close(fd) != 0)
            fail("cannot close", m_file);
    }

private:
    int m_fd;
    std::filesystem::path m_file;
};

class Sha256 {
public:
    Sha256()
        : m_ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr);
    }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(m_ctx.get(), data, size); }
    // Ends the computation, so call it once, after the last add(). Each byte gives two lowercase
    // digits, 10 becoming "0a", 64 characters for SHA-256.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_ctx.get(), digest, &size);
        std::string out;
        for (unsigned int i = 0; i < size; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", digest[i]);
            out += two;
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> m_ctx;
};

// `width` - 1 octal digits and a NUL, as tar fields are written.
void putOctal(Block& block, std::size_t at, std::size_t width, std::uint64_t value)
{
    // Fills from the right, three bits a digit: 0600 in a width of 8 gives "0000600" and the NUL.
    // Digits that do not fit are dropped, so the caller picks a width that is large enough.
    for (std::size_t i = width - 1; i-- > 0; value >>= 3)
        block[at + i] = static_cast<unsigned char>('0' + (value & 7));
    block[at + width - 1] = '\0';
}

// The sum of all header bytes with the checksum field itself (148 to 155) counted as spaces, so it
// comes out the same before the field is filled and when it is read back.
unsigned checksum(const Block& block)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : block[i];
    return sum;
}

Block header(const std::string& name, std::uint64_t size)
{
    Block block{};
    std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 99));
    putOctal(block, 100, 8, 0600);
    putOctal(block, 108, 8, 0);
    putOctal(block, 116, 8, 0);
    // Eleven octal digits hold sizes below 8 GiB; beyond, the base-256 form tar also reads.
    if (size < (1ULL << 33)) {
        // A size of 4096 is written as "00000010000".
        putOctal(block, 124, 12, size);
    } else {
        // The high bit of the first byte marks the binary form; the size follows in the last
        // eleven bytes, most significant first.
        block[124] = 0x80;
        for (int i = 11; i >= 1; --i, size >>= 8)
            block[124 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(size & 0xff);
    }
    putOctal(block, 136, 12, static_cast<std::uint64_t>(std::time(nullptr)));
    block[156] = '0';
    // Six bytes, to take in the NUL that ends the magic; the version after it has none.
    std::memcpy(block.data() + 257, "ustar", 6);
    std::memcpy(block.data() + 263, "00", 2);
    // Last, because it covers every other field. Six digits are enough: 512 bytes of 255 add up to
    // 130560, below 8^6 = 262144. The NUL and the space after them complete the field.
    putOctal(block, 148, 7, checksum(block));
    block[155] = ' ';
    return block;
}

// Accepts leading spaces, then at least one digit, then the field's end, a NUL or a space. It only
// ever clears `ok`, so one flag can gather the result of several fields.
std::uint64_t octalField(const Block& block, std::size_t at, std::size_t width, bool& ok)
{
    std::uint64_t value = 0;
    std::size_t i = at;
    while (i < at + width && block[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < at + width && block[i] >= '0' && block[i] <= '7'; ++i) {
        value = value * 8 + (block[i] - '0');
        digits = true;
    }
    ok = ok && digits && (i == at + width || block[i] == '\0' || block[i] == ' ');
    return value;
}

std::uint64_t sizeField(const Block& block, bool& ok)
{
    if (block[124] != 0x80)
        return octalField(block, 124, 12, ok);
    std::uint64_t value = 0;
    for (std::size_t i = 125; i < 136; ++i)
        value = (value << 8) | block[i];
    return value;
}

// Tar members start on block boundaries: a size of 1000 gets 24 zero bytes, a size of 1024 none.
void writePadding(Fd& out, std::uint64_t size)
{
    static const Block zeros{};
    if (const std::size_t rest = size % kBlock; rest != 0)
        out.write(zeros.data(), kBlock - rest);
}

// Syncing a file does not make its directory entry durable, hence this second sync. It is best
// effort: a folder that cannot be opened or synced is passed over silently.
void syncFolderOf(const std::filesystem::path& file)
{
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeArchive(const std::filesystem::path& target, const std::vector<ArchiveMember>& members)
{
    // O_EXCL makes an existing target an error instead of overwriting it.
    Fd out(target, O_WRONLY | O_CREAT | O_EXCL);
    std::string sums;
    std::vector<char> buffer(kBuffer);
    for (const auto& member : members) {
        Fd in(member.source, O_RDONLY);
        // The header goes out before the contents, so the size is fixed here: bytes appended later
        // are left out, and a file that becomes shorter is an error.
        const std::uint64_t size = std::filesystem::file_size(member.source);
        const Block head = header(member.name, size);
        out.write(head.data(), kBlock);
        Sha256 sum;
        std::uint64_t done = 0;
        while (done < size) {
            const std::size_t got = in.read(
                buffer.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done)));
            if (got == 0)
                throw std::runtime_error("the copy " + member.source.string() +
                                         " shrank while it was packed");
            sum.add(buffer.data(), got);
            out.write(buffer.data(), got);
            done += got;
        }
        writePadding(out, size);
        // The two spaces are part of the format sha256sum reads, and extractArchive splits the
        // line at them.
        sums += sum.hex() + "  " + member.name + "\n";
    }
    const Block head = header(kSums, sums.size());
    out.write(head.data(), kBlock);
    out.write(sums.data(), sums.size());
    writePadding(out, sums.size());
    // Two zero blocks mark the end of a tar archive.
    const Block end{};
    out.write(end.data(), kBlock);
    out.write(end.data(), kBlock);
    // The contents are synced before the folder, so the name is not made durable ahead of the
    // data.
    out.sync();
    out.close();
    syncFolderOf(target);
}

std::vector<std::string> extractArchive(const std::filesystem::path& archive,
                                        const std::filesystem::path& folder,
                                        const std::string& prefix,
                                        const std::vector<std::string>& allowed)
{
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error(archive.string() + " is not a sound backup: " + why);
    };
    Fd in(archive, O_RDONLY);
    std::map<std::string, std::string> unpacked; // name: its sum
    std::string sums;
    bool sawSums = false;
    std::vector<char> buffer(kBuffer);
    for (;;) {
        Block block{};
        if (in.read(block.data(), kBlock) != kBlock)
            throw refuse("it ends before its last member");
        // The first zero block ends the reading; nothing after it is looked at.
        if (std::all_of(block.begin(), block.end(), [](unsigned char b) { return b == 0; }))
            break;
        bool ok = true;
        const std::uint64_t stated = octalField(block, 148, 8, ok);
        const std::uint64_t size = sizeField(block, ok);
        if (!ok || stated != checksum(block) || std::memcmp(block.data() + 257, "ustar", 5) != 0)
            throw refuse("a damaged member header");
        // A name that fills all 100 bytes has no NUL, so the length has to be bounded.
        const std::string name(reinterpret_cast<const char*>(block.data()),
                               strnlen(reinterpret_cast<const char*>(block.data()), 100));
        const bool regular = block[156] == '0' || block[156] == '\0';
        const bool known = std::find(allowed.begin(), allowed.end(), name) != allowed.end();
        // Only plain files with an allowed name pass, each once; the name prefix at 345, which
        // header() leaves empty, must be empty too. This comes before any file is created, so an
        // archive cannot choose a path of its own. The list of sums is capped because it is kept
        // in memory.
        if (!regular || block[345] != '\0' || (!known && name != kSums) ||
            unpacked.contains(name) || (name == kSums && (sawSums || size > 64 * 1024)))
            throw refuse("an unexpected member " + name);
        std::unique_ptr<Fd> out;
        if (name != kSums)
            out = std::make_unique<Fd>(folder / (prefix + name), O_WRONLY | O_CREAT | O_EXCL);
        Sha256 sum;
        const std::uint64_t padded = (size + kBlock - 1) / kBlock * kBlock;
        std::uint64_t done = 0;
        while (done < padded) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), padded - done));
            if (in.read(buffer.data(), want) != want)
                throw refuse("it ends inside " + name);
            // Padding is read but neither summed nor written. For a size of 1048577, padded is
            // 1049088: the first round takes 1048576 bytes of data, the second reads 512 and keeps
            // 1.
            const std::size_t data =
                done >= size ? 0
                             : static_cast<std::size_t>(std::min<std::uint64_t>(want, size - done));
            if (out) {
                sum.add(buffer.data(), data);
                out->write(buffer.data(), data);
            } else {
                sums.append(buffer.data(), data);
            }
            done += want;
        }
        if (out) {
            out->sync();
            out->close();
            unpacked[name] = sum.hex();
        } else {
            sawSums = true;
        }
    }
    std::map<std::string, std::string> listed;
    std::istringstream lines(sums);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t gap = line.find("  ");
        if (gap != std::string::npos)
            listed[line.substr(gap + 2)] = line.substr(0, gap);
    }
    // Comparing whole maps catches a differing sum, a member without a line and a line without a
    // member.
    if (!sawSums || listed != unpacked)
        throw refuse("its contents differ from the sums written with them");
    // `prefix` only supplies a last path part here, so that the parent synced is `folder`.
    syncFolderOf(folder / prefix);
    std::vector<std::string> names;
    // The names come in the map's alphabetical order, not the archive's.
    for (const auto& [name, sum] : unpacked)
        names.push_back(name);
    return names;
}

} // namespace tq::store
