/*
 * Builds a made-up shop with its history and writes it into three new databases: main, statistics
 * and group. generateDemo drives it: buildMaster invents articles, suppliers and clients in
 * memory, then writeMain, writeStatistics and writeGroup store them, with stock movements
 * simulated day by day against shelves kept in memory. All draws come from one seeded sequence, so
 * adding, dropping or reordering a draw changes everything drawn after it. The main load runs
 * without secondary indexes and stock triggers on its big tables; finishLoad must follow to
 * rebuild them and the stock totals.
 */
#include "db/sqlite/DemoGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "db/sqlite/DbSchema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"


namespace dbschema {

namespace {

constexpr long kFailure = vb::hresult(0x80004005);

[[noreturn]] void fail(const QString& what)
{
    throw vb::VbError(kFailure, what, QStringLiteral("kelo-demo"));
}

// ---------------------------------------------------------------- helpers

std::string trim(const std::string& s)
{
    // Only spaces are stripped, not tabs or line ends. A text of nothing but spaces becomes empty.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Gives a code its stored form: a code of digits alone is right-aligned with spaces to the width,
// anything else is only trimmed. With width 4, "7" becomes three spaces and 7, while "KG" stays
// "KG". Digits as long as the width or longer are never cut, leading zeros are kept, and an empty
// code stays empty, which Stmt then stores as Null.
std::string fmtCode(const std::string& code, int width)
{
    const std::string t = trim(code);
    const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || static_cast<int>(t.size()) >= width)
        return t;
    return std::string(width - t.size(), ' ') + t;
}

std::string num(long long v) { return std::to_string(v); }

// Pads with zeros on the left and never cuts: zeros(42, 4) is "0042" and zeros(12345, 4) is
// "12345". Callers that slice the result by position depend on values that fit the width.
std::string zeros(long long v, int width)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// std::round takes halves away from zero, so 0.125 becomes 0.13. Amounts use two decimals, weights
// three.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Random numbers that are the same on every platform for a seed (the
// standard distributions are not).
class Random {
public:
    explicit Random(quint64 seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    // The SplitMix64 step: the state advances by a fixed odd constant and a mixed copy of it is
    // returned. Unsigned arithmetic wraps by definition, so overflow here is wanted and gives the
    // same result everywhere.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 0 or less it returns 0 without drawing, so such a call does not
    // move the sequence on.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 3) gives 1, 2 or 3.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd, so
    // the result is at least 0 and always below 1.
    double real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Draws once whatever p is. Where it stands behind && it is drawn only when the left side
    // holds, so the order of such conditions is part of the sequence.
    bool chance(double p) { return real() < p; }
    // The list must not be empty: below(0) gives index 0, which would then not exist.
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(static_cast<int>(v.size()))]; }

private:
    std::uint64_t state_;
};

// A type of its own lets a call to Stmt::run ask for a database null through the choice of
// bindOne.
struct Null {};
constexpr Null null{};

// A prepared statement with positional binding of texts, numbers and Null.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
            fail(QStringLiteral("%1: %2").arg(QString::fromStdString(sql), QString::fromUtf8(sqlite3_errmsg(db))));
    }
    // Builds an INSERT with one placeholder per column; two columns a and b end in "(a,b) VALUES
    // (?,?)". The arguments of run must follow the order of cols, as nothing else ties a value to
    // its column.
    static Stmt insert(sqlite3* db, const std::string& table, const std::vector<std::string>& cols)
    {
        std::string sql = "INSERT INTO " + table + " (";
        std::string values;
        for (size_t i = 0; i < cols.size(); ++i) {
            sql += (i ? "," : "") + cols[i];
            values += i ? ",?" : "?";
        }
        return Stmt(db, sql + ") VALUES (" + values + ")");
    }
    // The moved-from statement gives up its handle, so only one of the two finalizes it;
    // finalizing a null handle does nothing.
    Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    Stmt(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(st_); }

    // Binds the arguments left to right from position 1, runs the statement and resets it for the
    // next row. A reset keeps the bindings, so a call with too few arguments would silently repeat
    // the previous row's value in the last columns.
    template <class... Args> void run(const Args&... args)
    {
        int i = 0;
        (bindOne(++i, args), ...);
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sqlite3_sql(st_)), QString::fromUtf8(sqlite3_errmsg(db_))));
        sqlite3_reset(st_);
    }

private:
    // An empty text is stored as Null, as the suite's programs leave unset columns.
    void bindOne(int i, const std::string& v)
    {
        if (v.empty())
            sqlite3_bind_null(st_, i);
        else
            sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // Unlike the std::string form, this one stores "" as an empty text and not as Null. A literal
    // "" in a call to run lands here, while std::string() gives Null.
    void bindOne(int i, const char* v) { sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT); }
    void bindOne(int i, double v) { sqlite3_bind_double(st_, i, v); }
    void bindOne(int i, int v) { sqlite3_bind_int(st_, i, v); }
    void bindOne(int i, long long v) { sqlite3_bind_int64(st_, i, v); }
    void bindOne(int i, bool v) { sqlite3_bind_int(st_, i, v ? 1 : 0); }
    void bindOne(int i, Null) { sqlite3_bind_null(st_, i); }

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void run(sqlite3* db, const std::string& sql) { exec(db, QString::fromStdString(sql)); }

// ---------------------------------------------------------------- the shop

struct Category {
    const char* code;
    const char* name;
    std::vector<const char*> products;
    std::vector<const char*> presentations;
    const char* unit;
    bool perishable;
    // Days from purchase to expiry; read only for articles drawn as perishable, so the other
    // categories carry 0.
    int shelfLifeMin, shelfLifeMax;
    double costMin, costMax;
};

// An article as kept in memory. cost is in the article's own currency, but price is always in
// pesos. A parent of sizes and colours is listed but never moved; its children are the ones with
// stock, and they find it by index, so articles_ must not be reordered once built.
struct Article {
    std::string code;        // stored form
    std::string description;
    std::string unit;
    std::string brand;
    std::string category;
    std::string family;
    std::string supplier;
    std::string barcode;
    double cost = 0;
    std::string currency;    // "   1" pesos, "   2" dollars
    double price = 0;
    bool perishable = false;
    int shelfLife = 0;
    bool serial = false;
    bool noStock = false;
    bool suspended = false;
    bool weighed = false;
    int packCoef = 0;        // base units per package (unit BL), 0 = none
    int boxCoef = 0;         // base units per box (unit CJ), 0 = none
    int parent = -1;         // index of the parent of a size/colour child
    bool isParent = false;
    std::string sizeCode;    // children: size code
    double popularity = 1;
};

struct Lot {
    std::string number;      // stored form of the expiry date yyyymmdd
    // Base units of the lot still on the shelf; takeOut lowers it and drops the lot from the queue
    // once it is used up.
    double left = 0;
};

struct Size {
    int docs;                // open orders, quotes, work and production orders of each type
    int plainArticles;
    int sizeParents;
    long long movements;
    int days;
    long long hotMovements;  // movements of the first article (0 = no special article)
};

// Turns the size option into counts. The three names give fixed sets and an empty text means demo;
// otherwise the text is the number of movements and the rest follows from it within limits. For
// example 50000 gives 25 documents of each type, 1,000 plain articles, 10 size parents and no busy
// article, while 200000 gives a busy article with 20,000 movements.
Size sizeFor(const QString& text)
{
    const QString s = text.trimmed().toLower();
    if (s.isEmpty() || s == QLatin1String("demo"))
        return {60, 2000, 30, 60000, 365, 0};
    if (s == QLatin1String("small"))
        return {6, 80, 3, 2500, 90, 0};
    if (s == QLatin1String("large"))
        return {400, 20000, 40, 1000000, 365, 100000};
    bool ok = false;
    const long long n = s.toLongLong(&ok);
    // Below 100 counts as unknown, the same as a text that is not a number.
    if (!ok || n < 100)
        fail(QStringLiteral("Tamaño desconocido: %1 (small, demo, large o una cantidad de movimientos desde 100)").arg(text));
    return {static_cast<int>(std::clamp<long long>(n / 2000, 6, 400)), static_cast<int>(std::clamp<long long>(n / 50, 60, 50000)),
            static_cast<int>(std::clamp<long long>(n / 5000, 2, 40)), n, 365, n >= 200000 ? n / 10 : 0};
}

// Positions matter: buildMaster gives plain articles the first ten entries in turn and takes
// entries 10 and 11 for clothes and shoes. A new category put before those two would shift them.
// The list is built on the first call and shared after that.
const std::vector<Category>& categories()
{
    static const std::vector<Category> list = {
        {"1", "ALMACEN", {"ARROZ", "FIDEOS", "HARINA", "AZUCAR", "ACEITE", "YERBA MATE", "CAFE", "TE", "GALLETITAS", "LENTEJAS", "POLENTA", "SAL FINA"},
         {"500 G", "1 KG", "5 KG", "900 ML", "X 50 U"}, "UN", false, 0, 0, 300, 3500},
        {"2", "BEBIDAS", {"AGUA MINERAL", "GASEOSA COLA", "JUGO DE NARANJA", "CERVEZA RUBIA", "VINO TINTO", "SODA", "AGUA SABORIZADA"},
         {"500 ML", "1,5 L", "2,25 L", "750 ML", "LATA 473 ML"}, "UN", true, 120, 360, 250, 4000},
        {"3", "LACTEOS", {"LECHE ENTERA", "LECHE DESCREMADA", "YOGUR FIRME", "QUESO CREMOSO", "MANTECA", "DULCE DE LECHE", "CREMA DE LECHE"},
         {"1 L", "200 G", "400 G", "1 KG"}, "UN", true, 10, 60, 400, 6000},
        {"4", "LIMPIEZA", {"LAVANDINA", "DETERGENTE", "JABON EN POLVO", "SUAVIZANTE", "LIMPIADOR DE PISOS", "ESPONJA", "TRAPO DE PISO"},
         {"1 L", "750 ML", "3 KG", "X 3 U"}, "UN", false, 0, 0, 300, 5000},
        {"5", "FERRETERIA", {"TORNILLO AUTOPERFORANTE", "CLAVO PUNTA PARIS", "TARUGO", "MARTILLO", "DESTORNILLADOR", "CINTA METRICA", "PINZA", "LLAVE FIJA"},
         {"8 MM", "10 MM", "X 100 U", "5 M", "N 12"}, "UN", false, 0, 0, 50, 15000},
        {"6", "ELECTRICIDAD", {"LAMPARA LED", "CABLE UNIPOLAR", "INTERRUPTOR", "TOMACORRIENTE", "TALADRO PERCUTOR", "ALARGUE", "PILA ALCALINA"},
         {"9 W", "2,5 MM", "10 A", "650 W", "AA X 4"}, "UN", false, 0, 0, 200, 90000},
        {"7", "PERFUMERIA", {"SHAMPOO", "ACONDICIONADOR", "JABON DE TOCADOR", "DESODORANTE", "CREMA DENTAL", "ALGODON"},
         {"400 ML", "90 G", "150 ML", "X 3 U"}, "UN", true, 365, 720, 300, 4500},
        {"8", "CONGELADOS", {"HAMBURGUESAS", "PAPAS FRITAS", "HELADO", "MEDALLONES DE POLLO", "VEGETALES MIXTOS"},
         {"X 4 U", "1 KG", "1/4 KG", "X 12 U"}, "UN", true, 90, 180, 900, 7000},
        {"9", "FIAMBRERIA", {"JAMON COCIDO", "SALAME", "QUESO DE MAQUINA", "MORTADELA", "BONDIOLA"},
         {"X KG"}, "KG", true, 15, 45, 4000, 15000},
        {"10", "LIBRERIA", {"CUADERNO", "LAPIZ NEGRO", "BIROME AZUL", "RESMA A4", "CARPETA", "GOMA DE BORRAR"},
         {"X 48 H", "X 12 U", "75 G", "N 3"}, "UN", false, 0, 0, 80, 6000},
        {"11", "INDUMENTARIA", {"REMERA", "PANTALON", "BUZO", "CAMPERA", "CAMISA"}, {"ALGODON", "JEAN", "FRIZA"}, "UN", false, 0, 0, 6000, 40000},
        {"12", "CALZADO", {"ZAPATILLA", "BOTA", "SANDALIA", "ZAPATO"}, {"URBANA", "DEPORTIVA", "CUERO"}, "UN", false, 0, 0, 15000, 80000},
    };
    return list;
}

// A brand's code is its position plus one, in V_TA_TIPOARTICULO as in the articles, so the order
// ties names to codes. Supplier names use the list too: 40 suppliers go through these 20 brands
// twice, and the second round is told apart by " II".
const std::vector<const char*> kBrands = {"LA SERENA", "DON ALFREDO", "PAMPA", "SOL DEL SUR", "CUMBRE", "ANDINA", "EL TREBOL",
                                          "PRIMAVERA", "MONTE VERDE", "RIO CLARO", "ESTRELLA", "LOS ALAMOS", "PUNTA NEGRA",
                                          "CRISTAL", "NATIVA", "PORTENA", "FORTIN", "ALBORADA", "VALLE FERTIL", "TERRANOVA"};

const std::vector<const char*> kSurnames = {"GARCIA", "FERNANDEZ", "GONZALEZ", "RODRIGUEZ", "LOPEZ", "MARTINEZ", "PEREZ",
                                            "GOMEZ", "SANCHEZ", "ROMERO", "SOSA", "ALVAREZ", "TORRES", "RUIZ", "RAMIREZ",
                                            "FLORES", "BENITEZ", "ACOSTA", "MEDINA", "HERRERA", "SUAREZ", "AGUIRRE"};
const std::vector<const char*> kNames = {"MARIA", "JUAN", "CARLOS", "LAURA", "JOSE", "ANA", "LUIS", "SILVIA", "JORGE",
                                         "MARTA", "PABLO", "LUCIA", "DIEGO", "SOFIA", "MIGUEL", "ELENA"};

struct ClothSize {
    const char* code;
    const char* text;
};
// These codes and those of the shoe sizes go into the same TALLE_ART_ keys of the configuration,
// so the two lists must not share a code.
const std::vector<ClothSize> kClothSizes = {{"1", "XS"}, {"2", "S"}, {"3", "M"}, {"4", "L"}, {"5", "XL"}, {"6", "XXL"}};
const std::vector<ClothSize> kShoeSizes = {{"35", "35"}, {"36", "36"}, {"37", "37"}, {"38", "38"}, {"39", "39"},
                                           {"40", "40"}, {"41", "41"}, {"42", "42"}, {"43", "43"}, {"44", "44"}};
const std::vector<ClothSize> kColours = {{"1", "NEGRO"}, {"2", "BLANCO"}, {"3", "ROJO"}, {"4", "AZUL"},
                                         {"5", "VERDE"}, {"6", "GRIS"}, {"7", "BEIGE"}, {"8", "MARRON"}};

// Other code refers to these by position: 0 is the central warehouse, where long vouchers start,
// and 2 is the northern branch, whose vouchers belong to business unit 2 and point of sale 0002.
const std::vector<std::string> kWarehouses = {fmtCode("1", 4), fmtCode("2", 4), fmtCode("3", 4), fmtCode("4", 4)};
// Exists only in the group's database, and its number is the one the configuration gives under
// Toma_stockDepositoEspecial.
const std::string kSpecialWarehouse = fmtCode("9", 4);

// Appends the EAN-13 check digit to a body of twelve digits, weighting them 1 and 3 in turn from
// the left. For 779000000001 the sum is 7 + 21 + 9 + 3 = 40, so the digit is 0 and the code
// 7790000000010.
std::string ean13(long long body12)
{
    std::string s = zeros(body12, 12);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (s[i] - '0') * (i % 2 ? 3 : 1);
    // The outer remainder turns the 10 that comes from a sum ending in 0 into the digit 0.
    s += static_cast<char>('0' + (10 - sum % 10) % 10);
    return s;
}

std::string dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }
// A lot is named after its expiry date: 9 March 2025 gives 20250309 behind 17 spaces.
std::string lotOf(const QDate& expiry) { return fmtCode(expiry.toString(QStringLiteral("yyyyMMdd")).toStdString(), 25); }


// ---------------------------------------------------------------- generator

class Generator {
public:
    // Keeps a reference to the options, which must therefore outlive the generator. Without a
    // valid end date the period ends today, so the same seed gives other dates on another day.
    Generator(const DemoOptions& o, const Size& size)
        : opt_(o), size_(size), rnd_(o.seed), until_(o.until.isValid() ? o.until : QDate::currentDate())
    {
        // First and last day both count: 365 days up to 31 December 2025 start on 1 January 2025.
        from_ = until_.addDays(1 - size_.days);
        // Passwords go through the caller's function when the options carry one.
        cipher_ = o.encodePassword ? o.encodePassword : encipherPassword;
    }

    void buildMaster();
    void writeMain(sqlite3* db, DemoSummary& summary);
    void writeStatistics(sqlite3* db);
    void writeGroup(sqlite3* db, DemoSummary& summary);
    QDate firstDay() const { return from_; }
    QDate lastDay() const { return until_; }

private:
    // master data
    void writeLookups(sqlite3* db, bool group);
    void writeUsers(sqlite3* db);
    void writeConfiguration(sqlite3* db, bool group);
    void writeArticles(sqlite3* db, const std::vector<int>& which);
    void writeRates(sqlite3* db);

    // movements
    struct Writers;
    void writeMovements(sqlite3* db, DemoSummary& summary);
    void writeOpenDocuments(sqlite3* db, Writers& w, DemoSummary& summary);
    // Picks at random in proportion to popularity; buildMaster must have filled stockArticles_ and
    // cumulative_ first.
    int pickArticle(bool forSale);
    // Counts up separately for each type, point of sale and letter.
    std::string nextNumber(const std::string& tc, const std::string& letter, const std::string& pos = "0001");

    const DemoOptions& opt_;
    Size size_;
    Random rnd_;
    QDate until_, from_;
    std::function<QString(const QString&)> cipher_;

    std::vector<Article> articles_;
    std::vector<int> stockArticles_;     // articles that movements may use
    // Runs parallel to stockArticles_: entry k is the sum of the popularity of articles 0 to k, so
    // the two must grow together.
    std::vector<double> cumulative_;     // popularity prefix sums over stockArticles_
    std::vector<std::string> suppliers_, supplierNames_, clients_, clientNames_;
    // Parallel to suppliers_. Articles of a supplier marked here are the ones the group's database
    // gets as well.
    std::vector<bool> sharedSupplier_;
    std::map<std::string, long long> numbers_;
    std::vector<std::pair<std::string, std::string>> orders_;   // NP vouchers for origins
};

// Fills the lists in memory and writes nothing. It must run once, before any of the write methods,
// because they look up suppliers, clients and articles by their position here.
void Generator::buildMaster()
{
    // Suppliers and clients.
    for (int i = 1; i <= 40; ++i) {
        // Supplier accounts run from 20001 to 20040, and the first three are shared with the
        // group.
        suppliers_.push_back("2" + zeros(i, 4));
        supplierNames_.push_back(std::string("DISTRIBUIDORA ") + kBrands[(i - 1) % kBrands.size()] + (i > 20 ? " II" : "") + " S.R.L.");
        sharedSupplier_.push_back(i <= 3);
    }
    // Client 0 is the anonymous final consumer. Later code tests for index 0 to choose letter B
    // and leaves it out where a named client is needed.
    clients_.push_back("10000");
    clientNames_.push_back("CONSUMIDOR FINAL");
    for (int i = 1; i <= 200; ++i) {
        clients_.push_back("1" + zeros(i, 4));
        clientNames_.push_back(std::string(rnd_.pick(kSurnames)) + ", " + rnd_.pick(kNames));
    }

    // Plain articles: numeric codes 1..n.
    const auto& cats = categories();
    int code = 0;
    for (int i = 0; i < size_.plainArticles; ++i) {
        // Since i % 10 picks the category, it also fixes the family below: positions 0 to 3 give
        // 1, positions 4 to 7 give 2 and positions 8 and 9 give 3.
        const Category& c = cats[i % 10];   // the first ten categories; sizes come below
        Article a;
        a.code = fmtCode(num(++code), 25);
        a.brand = fmtCode(num(1 + rnd_.below(static_cast<int>(kBrands.size()))), 4);
        const std::string product = rnd_.pick(c.products);
        // Turns the brand's stored code back into its position, as codes start at 1.
        a.description = product + " " + kBrands[std::stoi(trim(a.brand)) - 1] + " " + rnd_.pick(c.presentations);
        a.unit = c.unit;
        a.category = fmtCode(c.code, 4);
        a.family = fmtCode(num(1 + (i % 10) / 4), 4);
        const int s = rnd_.below(static_cast<int>(suppliers_.size()));
        a.supplier = suppliers_[s];
        // The running code number makes each barcode differ; the children further down use another
        // prefix so that they cannot meet these.
        a.barcode = fmtCode(ean13(779000000000LL + code), 25);
        // Drawn in pesos within the category's range. For an article in dollars it is then divided
        // by a fixed 1,000, and the price multiplies it back: a draw of 45000 is stored as 45.00
        // dollars, and its price lies between 1.3 and 1.8 times 45,000 pesos.
        a.cost = round2(c.costMin + rnd_.real() * (c.costMax - c.costMin));
        a.currency = fmtCode(rnd_.chance(0.12) ? "2" : "1", 4);
        if (trim(a.currency) == "2")
            a.cost = round2(a.cost / 1000.0);
        a.price = round2((trim(a.currency) == "2" ? a.cost * 1000.0 : a.cost) * (1.3 + rnd_.real() * 0.5));
        a.perishable = c.perishable && rnd_.chance(0.85);
        if (a.perishable)
            a.shelfLife = rnd_.between(c.shelfLifeMin, c.shelfLifeMax);
        a.weighed = std::string(c.unit) == "KG";
        a.serial = std::string(c.code) == "6" && product == "TALADRO PERCUTOR";
        a.noStock = rnd_.chance(0.01);
        a.suspended = rnd_.chance(0.01);
        // Articles sold by weight get neither packages nor boxes, so putIn never turns kilograms
        // into boxes.
        if (!a.weighed && rnd_.chance(0.35))
            a.packCoef = std::vector<int>{6, 12, 24}[rnd_.below(3)];
        if (!a.weighed && rnd_.chance(0.25))
            a.boxCoef = std::vector<int>{10, 12, 20}[rnd_.below(3)];
        // The product of two draws is mostly small, so many articles sell little and a few come
        // near the upper end of 10.2.
        a.popularity = 0.2 + rnd_.real() * rnd_.real() * 10.0;
        articles_.push_back(a);
    }

    // Clothes and shoes in sizes and colours: a parent and its children.
    for (int p = 0; p < size_.sizeParents; ++p) {
        // Every third parent is a shoe, starting with the third.
        const bool shoes = p % 3 == 2;
        const Category& c = cats[shoes ? 11 : 10];
        Article parent;
        parent.code = fmtCode(num(++code), 25);
        parent.brand = fmtCode(num(1 + rnd_.below(static_cast<int>(kBrands.size()))), 4);
        parent.description = std::string(rnd_.pick(c.products)) + " " + rnd_.pick(c.presentations) + " "
                             + kBrands[std::stoi(trim(parent.brand)) - 1];
        parent.unit = c.unit;
        parent.category = fmtCode(c.code, 4);
        parent.family = fmtCode("4", 4);
        parent.supplier = suppliers_[rnd_.below(static_cast<int>(suppliers_.size()))];
        parent.barcode = fmtCode(ean13(779000000000LL + code), 25);
        parent.cost = round2(c.costMin + rnd_.real() * (c.costMax - c.costMin));
        parent.currency = fmtCode("1", 4);
        parent.price = round2(parent.cost * 1.8);
        parent.isParent = true;
        // Taken before the push, so it is the index the parent is about to get.
        const int parentIndex = static_cast<int>(articles_.size());
        articles_.push_back(parent);

        const auto& sizes = shoes ? kShoeSizes : kClothSizes;
        const std::vector<std::string> genders = rnd_.chance(0.5) ? std::vector<std::string>{"M", "F"} : std::vector<std::string>{"U"};
        const int firstSize = rnd_.below(3);
        // Clothes take four sizes in a row and shoes six. The starting size is at most the third,
        // so the lists of six and ten are long enough; the minimum guards a shorter list.
        const int sizeCount = std::min<int>(static_cast<int>(sizes.size()) - firstSize, shoes ? 6 : 4);
        std::vector<int> colours;
        // The condition draws again on each pass. The first two passes always hold and the third
        // holds half the time, so there are two or three colours. Drawing the count once
        // beforehand would change the whole sequence after it. Steps of 3 over eight colours never
        // repeat within three: parent 7 gets positions 7, 2 and 5.
        for (int k = 0; k < 2 + rnd_.below(2); ++k)
            colours.push_back((p + k * 3) % static_cast<int>(kColours.size()));
        for (const auto& g : genders)
            for (int si = firstSize; si < firstSize + sizeCount; ++si)
                for (int ci : colours) {
                    // The copy carries over brand, supplier, cost and price, so all sizes and
                    // colours of a parent cost the same; only what is set below differs.
                    Article child = parent;
                    child.isParent = false;
                    child.parent = parentIndex;
                    child.sizeCode = sizes[si].code;
                    // Parent, gender, size and colour, as in 2001|M|3|4. The bars keep it from
                    // being all digits, so it is stored without padding.
                    child.code = trim(parent.code) + "|" + g + "|" + sizes[si].code + "|" + kColours[ci].code;
                    child.description = parent.description + " " + sizes[si].text + " " + kColours[ci].text;
                    child.barcode = fmtCode(ean13(780000000000LL + static_cast<long long>(articles_.size())), 25);
                    child.popularity = 0.5 + rnd_.real();
                    articles_.push_back(child);
                }
    }

    // What movements may use, weighted by popularity; the first article is the
    // busy one of the benchmark database.
    for (size_t i = 0; i < articles_.size(); ++i) {
        // Parents, articles without stock control and suspended ones never appear in a movement or
        // an open document.
        const Article& a = articles_[i];
        if (a.isParent || a.noStock || a.suspended)
            continue;
        stockArticles_.push_back(static_cast<int>(i));
    }
    double total = 0;
    for (int i : stockArticles_) {
        total += articles_[i].popularity;
        cumulative_.push_back(total);
    }
}

// Draws a point on the line of added popularity and finds the stretch it falls in by binary
// search. With popularities 2, 1 and 3 the sums are 2, 3 and 6, and a draw of 2.5 falls to the
// second article. At least one article must be able to move.
int Generator::pickArticle(bool)
{
    const double x = rnd_.real() * cumulative_.back();
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
    // The limit covers a product that rounds up to the very last sum, for which the search returns
    // the end.
    return stockArticles_[std::min<size_t>(it - cumulative_.begin(), stockArticles_.size() - 1)];
}

// Returns four digits of point of sale, eight of number and the letter, as in 000100000001A. The
// callers cut it up by those positions to fill SUCURSAL and NUMERO. A series not seen before
// starts at 1, since the map creates its counter as 0.
std::string Generator::nextNumber(const std::string& tc, const std::string& letter, const std::string& pos)
{
    long long& n = numbers_[tc + "|" + pos + "|" + letter];
    return pos + zeros(++n, 8) + letter;
}

// Writes the tables of codes that the other rows point to. Main and group get the same ones,
// except that the group also gets the special warehouse. Nothing here draws a random number, so it
// can be called for both databases without moving the sequence.
void Generator::writeLookups(sqlite3* db, bool group)
{
    Stmt dep = Stmt::insert(db, "V_TA_DEPOSITO", {"IdDeposito", "Descripcion", "UNegocio", "Direccion"});
    dep.run(kWarehouses[0], "DEPOSITO CENTRAL", fmtCode("1", 4), "AV. SAN MARTIN 1450");
    dep.run(kWarehouses[1], "LOCAL CENTRO", fmtCode("1", 4), "RIVADAVIA 320");
    dep.run(kWarehouses[2], "SUCURSAL NORTE", fmtCode("2", 4), "RUTA 9 KM 12");
    dep.run(kWarehouses[3], "DEPOSITO REPARTO", fmtCode("1", 4), "LAS HERAS 2100");
    if (group)
        dep.run(kSpecialWarehouse, "DEPOSITO GRUPO", fmtCode("1", 4), "PARQUE INDUSTRIAL LOTE 7");

    Stmt rub = Stmt::insert(db, "V_TA_RUBROS", {"idRubro", "Descripcion"});
    for (const auto& c : categories())
        rub.run(fmtCode(c.code, 4), c.name);
    Stmt tip = Stmt::insert(db, "V_TA_TIPOARTICULO", {"idTipo", "Descripcion"});
    for (size_t i = 0; i < kBrands.size(); ++i)
        tip.run(fmtCode(num(i + 1), 4), kBrands[i]);
    Stmt uni = Stmt::insert(db, "V_TA_UNIDAD", {"idunidad", "Descripcion"});
    for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{
             {"UN", "UNIDAD"}, {"KG", "KILOGRAMO"}, {"LT", "LITRO"}, {"MT", "METRO"}, {"CJ", "CAJA"}, {"BL", "BULTO"}, {"PQ", "PAQUETE"}})
        uni.run(c, d);
    Stmt fam = Stmt::insert(db, "V_TA_FAMILIAS", {"IdFamilia", "Descripcion"});
    fam.run(fmtCode("1", 4), "CONSUMO MASIVO");
    fam.run(fmtCode("2", 4), "HOGAR");
    fam.run(fmtCode("3", 4), "FERRETERIA Y ELECTRICIDAD");
    fam.run(fmtCode("4", 4), "MODA");
    Stmt mot = Stmt::insert(db, "V_TA_MOTIVOSTOCK", {"IdMotivoStock", "Descripcion"});
    // The code is the position plus one, and writeMovements uses these numbers directly: 1 for
    // purchases, 2 for sales, 3 for returns, 4 for transfers, 5 or 7 for adjustments.
    const std::vector<const char*> motives = {"COMPRA", "VENTA", "DEVOLUCION DE CLIENTE", "TRANSFERENCIA", "ROTURA", "VENCIMIENTO", "AJUSTE DE INVENTARIO"};
    for (size_t i = 0; i < motives.size(); ++i)
        mot.run(fmtCode(num(i + 1), 4), motives[i]);
    Stmt mv = Stmt::insert(db, "V_TA_MOTIVOVTA", {"idmotivovta", "Descripcion"});
    mv.run(fmtCode("1", 4), "VENTA MOSTRADOR");
    mv.run(fmtCode("2", 4), "VENTA TELEFONICA");
    mv.run(fmtCode("3", 4), "VENTA WEB");
    mv.run(fmtCode("4", 4), "COMPRA DE MERCADERIA");

    Stmt un = Stmt::insert(db, "V_TA_UNIDADNEGOCIO", {"codigo", "descripcion", "razon_social", "Cuit", "PDV", "IdDeposito"});
    un.run(fmtCode("1", 4), "CASA CENTRAL", "ALMACEN Y FERRETERIA EL EJEMPLO S.A.", "30712345679", "0001", kWarehouses[0]);
    un.run(fmtCode("2", 4), "SUCURSAL NORTE", "", "", "0002", kWarehouses[2]);
    Stmt caja = Stmt::insert(db, "V_TA_CAJAS", {"IdCajas", "Descripcion", "UNegocio", "IdDeposito"});
    caja.run(fmtCode("1", 4), "CAJA 1 - MOSTRADOR", fmtCode("1", 4), kWarehouses[1]);
    caja.run(fmtCode("2", 4), "CAJA 2 - SUCURSAL NORTE", fmtCode("2", 4), kWarehouses[2]);

    Stmt lista = Stmt::insert(db, "V_MA_PRECIOSCAB", {"IdLista", "Nombre", "TipoLista", "IdMoneda"});
    lista.run(fmtCode("1", 4), "LISTA GENERAL", "V", fmtCode("1", 4));
    lista.run(fmtCode("2", 4), "LISTA MAYORISTA", "V", fmtCode("1", 4));

    Stmt cta = Stmt::insert(db, "MA_CUENTAS", {"Codigo", "Descripcion", "Tipo", "Cuit", "CondicionIva", "Domicilio", "Localidad", "Telefono"});
    Stmt adic = Stmt::insert(db, "MA_CUENTASADIC", {"codigo", "ProveedorCompartido"});
    for (size_t i = 0; i < suppliers_.size(); ++i) {
        // The index times a fixed step gives each supplier its own tax number and telephone.
        cta.run(suppliers_[i], supplierNames_[i], "P", "30" + zeros(60000000 + static_cast<long long>(i) * 7919, 8) + "1",
                fmtCode("1", 4), "CALLE " + num(100 + i * 37), "CORDOBA", "0351-" + zeros(4000000 + i * 331, 7));
        // An element of vector<bool> is a proxy object; the cast gives bindOne a real bool.
        adic.run(suppliers_[i], static_cast<bool>(sharedSupplier_[i]));
    }
    // The final consumer has neither tax number nor address, which end up as Null, and has VAT
    // condition 5 in place of 1.
    for (size_t i = 0; i < clients_.size(); ++i)
        cta.run(clients_[i], clientNames_[i], "C", i == 0 ? std::string() : "20" + zeros(20000000 + static_cast<long long>(i) * 104729, 8) + "3",
                fmtCode(i == 0 ? "5" : "1", 4), i == 0 ? std::string() : "BARRIO " + num(1 + i % 30), "CORDOBA", "");
    // The suppliers' view type, which the article dialog checks on a supplier account.
    run(db, "UPDATE MA_CUENTAS SET TipoVista = 'PR' WHERE Tipo = 'P' AND TipoVista IS NULL");
}

// Writes two users that differ in what they may do: the demo user is an administrator with every
// menu entry as a task, the other sees only the stock menu and has StockOcultaImportes set. The
// task names must match the keys in TA_MENU.
void Generator::writeUsers(sqlite3* db)
{
    Stmt usr = Stmt::insert(db, "TA_USUARIOS", {"NOMBRE", "SISTEMA", "Password", "Administrador", "UNegocio", "CLASEPUSA",
                                                "StockOcultaImportes", "NombreCompleto"});
    usr.run(kDemoUser, "KELO", cipher_(QString::fromLatin1(kDemoPassword)).toStdString(), true, fmtCode("1", 4), "1,2", false,
            "ANA GOMEZ");
    usr.run("JUAN", "KELO", cipher_(QStringLiteral("juan")).toStdString(), false, fmtCode("2", 4), "1", true, "JUAN PEREZ");
    Stmt menu = Stmt::insert(db, "TA_MENU", {"Clave", "Nombre", "Proceso", "Padre", "Orden"});
    menu.run("STK", "STOCK", "", "", 1);
    menu.run("STK001", "FICHA DE STOCK", "fichastock.exe", "STK", 1);
    menu.run("STK002", "MOVIMIENTOS DE STOCK", "movstock.exe", "STK", 2);
    menu.run("VTA", "VENTAS", "", "", 2);
    menu.run("VTA001", "FACTURACION", "ventas.exe", "VTA", 1);
    menu.run("VTA002", "NOTAS DE PEDIDO", "pedidos.exe", "VTA", 2);
    menu.run("CPR", "COMPRAS", "", "", 3);
    menu.run("CPR001", "COMPROBANTES DE COMPRA", "compras.exe", "CPR", 1);
    menu.run("ADM", "ADMINISTRACION", "", "", 4);
    menu.run("ADM001", "CONFIGURACION", "config.exe", "ADM", 1);
    Stmt task = Stmt::insert(db, "TA_TAREAS", {"USUARIO", "TAREA"});
    for (const char* t : {"STK", "STK001", "STK002", "VTA", "VTA001", "VTA002", "CPR", "CPR001", "ADM", "ADM001"})
        task.run(kDemoUser, t);
    task.run("JUAN", "STK");
    task.run("JUAN", "STK001");
}

void Generator::writeConfiguration(sqlite3* db, bool group)
{
    Stmt cfg = Stmt::insert(db, "TA_CONFIGURACION", {"CLAVE", "GRUPO", "VALOR", "DESCRIPCION"});
    // Red sits in the lowest byte and blue in the third, which makes 16774118; it is stored as
    // that decimal text.
    const int cFondo = 230 + 243 * 256 + 255 * 65536;  // RGB(230, 243, 255)
    // The values are std::string, so the empty ones, such as PISO, are stored as Null.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"NOMBRE", group ? "GRUPO EL EJEMPLO S.A." : "ALMACEN Y FERRETERIA EL EJEMPLO S.A."},
        {"cuit", "30712345679"},
        {"CONDIVAEMPRESA", "1"},
        {"INICIOACTIVIDADES", "01/03/2010"},
        {"NROINGRESOSBRUTOS", "904-123456-7"},
        {"CALLE", "AV. SAN MARTIN"},
        {"NUMERO", "1450"},
        {"PISO", ""},
        {"Departamento", ""},
        {"CantidadDecimales", "2"},
        {"UNIDADDEMEDIDA_BL", "BL"},
        {"UNIDADDEMEDIDA_KG", "KG"},
        {"UNIDADDEMEDIDA_M3", "M3"},
        {"PERIODO", dateText(until_).substr(0, 4)},
        {"MostrarStockenConsultas", "SI"},
        {"TituloClientes", "Clientes"},
        {"TituloProveedores", "Proveedores"},
        {"SS_CONFIDENCIALIDAD", "NO"},
        {"CFondo", num(cFondo)},
        {"CLetra", "0"},
        {"THEME", "1"},
        {"Top_Default", "1000"},
        {"SincronizaPrecios", "NO"},
        {"Toma_stockDepositoEspecial", "9"},
        {"GRP_Server", kGroupServer},
        {"GRP_Base", kGroupDbName},
        {"ClasePrecioVenta", "1"},
        {"Mirb_ListaPR", "1"},
        {"TIPOEAN", "CCCCC"},
        {"RutaImagenes", "Imagenes"},
        {"PIVA", "21"},
        {"PIVAREC", "10.5"},
        {"PIVADIF", "27"},
        {"PIVADIF1", "0"},
        {"PIVADIF2", "0"},
        {"UTILIZARFECHADIA", "NO"},
        {"ModuloOrdenDeTrabajo", "SI"},
        {"RazonSocialPorUneg", "NO"},
    };
    for (const auto& [k, v] : rows)
        cfg.run(k, "DATOS", v, null);
    // The group stops here because it receives no size and colour children, see the selection in
    // writeGroup.
    if (group)
        return;
    const auto writeSizes = [&](const std::vector<ClothSize>& list) {
        for (const auto& s : list)
            cfg.run(std::string("TALLE_ART_") + s.code, "DATOS", s.text, fmtCode(s.code, 25));
    };
    writeSizes(kClothSizes);
    writeSizes(kShoeSizes);
    for (const auto& c : kColours)
        cfg.run(std::string("COLOR_ART_") + c.code, "DATOS", c.text, fmtCode(c.code, 25));
}

// Writes the articles at the given positions of articles_, with their price list row and unit
// equivalences. Positions also feed the supplier's article code and the reorder point, so an
// article gets the same ones in the main database and in the group's.
void Generator::writeArticles(sqlite3* db, const std::vector<int>& which)
{
    Stmt art = Stmt::insert(db, "V_MA_ARTICULOS",
                            {"IdArticulo", "Descripcion", "presentacion", "IdUnidad", "idTipo", "idRubro", "IdFamilia", "CodigoBarra",
                             "CODIGOBARRADUN", "CuentaProveedor", "CodigoArtProveedor", "Costo", "Moneda", "fhultimocosto", "fhalta",
                             "precio1", "precio2", "TasaIVA", "Exento", "Pesable", "UsaSerie", "UsaLote", "Suspendido",
                             "no_controla_stock", "perecedero", "Largo", "TalleDefault", "PuntoPedido", "DesdeTrigger"});
    Stmt pre = Stmt::insert(db, "V_MA_PRECIOS", {"IDARTICULO", "IDLISTA", "TIPOLISTA", "descripcionarticulo", "ConIVA", "Nombre", "Costo",
                                                 "Utilidad", "Precio", "PRECIO1", "IDMONEDA", "RUBRO", "Idunidad"});
    Stmt eq = Stmt::insert(db, "S_TA_EQUIV", {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV", "COEFICIENTE", "PARATODOS"});
    const std::string alta = dateText(from_.addDays(-400)) + " 09:00:00";
    const std::string ultimo = dateText(until_.addDays(-20)) + " 10:30:00";
    for (int i : which) {
        const Article& a = articles_[i];
        const std::string pres = a.description.substr(a.description.rfind(' ') + 1);
        // The values follow the column list above by position. Some columns hold what their name
        // does not suggest: idTipo takes the brand, and Largo takes the shelf life in days, 0 when
        // the article does not perish. The reorder point goes through 5, 10, 15 and 20 with the
        // position.
        art.run(a.code, a.description, pres, a.unit, a.brand, a.category, a.family, a.barcode,
                a.boxCoef ? fmtCode("1" + trim(a.barcode), 25) : std::string(), a.supplier,
                fmtCode(num(50000 + i * 13), 25), a.cost, a.currency, ultimo, alta, a.price, round2(a.price * 0.9), 21.0, false,
                a.weighed, a.serial, a.perishable, a.suspended, a.noStock, a.perishable,
                a.perishable ? static_cast<long long>(a.shelfLife) : 0LL,
                a.parent >= 0 ? a.sizeCode : std::string(), static_cast<double>(5 + (i % 4) * 5), false);
        // The price list is in pesos, so a cost in dollars is converted with the same 1,000
        // buildMaster used.
        const double costPesos = trim(a.currency) == "2" ? a.cost * 1000.0 : a.cost;
        // The margin is a percentage over cost: cost 1,000 and price 1,500 give 50. The floor of
        // 0.01 avoids a division by zero.
        pre.run(a.code, fmtCode("1", 4), "V", a.description, true, "LISTA GENERAL", costPesos,
                round2((a.price / std::max(costPesos, 0.01) - 1.0) * 100.0), a.price, a.price, fmtCode("1", 4), a.category, a.unit);
        // One package or box equals this many base units; articles with a coefficient of 0 get no
        // row.
        if (a.packCoef)
            eq.run(a.code, "BL", a.unit, static_cast<double>(a.packCoef), false);
        if (a.boxCoef)
            eq.run(a.code, "CJ", a.unit, static_cast<double>(a.boxCoef), false);
    }
}

// Writes one row of rates per day, starting 30 days before the first movement. The dollar moves
// each day by between -0.11 % and +0.29 %, so it wanders but tends to rise from 850. It draws once
// per day, so its place before writeMovements is part of the sequence.
void Generator::writeRates(sqlite3* db)
{
    Stmt rate = Stmt::insert(db, "TA_COTIZACION", {"fecha_hora", "Moneda1", "Moneda2", "moneda3", "moneda4", "moneda5"});
    double usd = 850.0;
    for (QDate d = from_.addDays(-30); d <= until_; d = d.addDays(1)) {
        usd = round2(usd * (1.0 + 0.0009 + (rnd_.real() - 0.5) * 0.004));
        rate.run(dateText(d) + " 00:00:00", 1.0, usd, round2(usd * 1.08), round2(usd * 0.19), 1.0);
    }
}

// The five INSERT statements of the movements, prepared once and reused for every row. Each column
// list here is matched by position with the run calls in writeMovements and writeOpenDocuments, so
// a column added here needs its value at the same place in each of them.
struct Generator::Writers {
    explicit Writers(sqlite3* db)
        : cpte(Stmt::insert(db, "V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IdComplemento", "SUCURSAL", "NUMERO", "LETRA", "FECHA", "CUENTA",
                                              "NOMBRE", "UNEGOCIO", "IdDeposito", "IdDepositoDestino", "IDMOTIVOCPRAVTA", "IDCAJA",
                                              "IMPORTE", "IDMONEDA", "COTIZACION", "TcOrigen", "ComprobanteOrigen", "REPARTO", "ANULADA",
                                              "USUARIO"})),
          compra(Stmt::insert(db, "C_MV_CPTE", {"TC", "IDCOMPROBANTE", "IdComplemento", "SUCURSAL", "NUMERO", "LETRA", "FECHA", "CUENTA",
                                                "NOMBRE", "UNEGOCIO", "IdDeposito", "IDMOTIVOCPRAVTA", "IMPORTE", "IDMONEDA", "ANULADA",
                                                "USUARIO"})),
          compraItem(Stmt::insert(db, "C_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "IdComplemento", "CUENTA", "ITEM", "IDARTICULO",
                                                         "DESCRIPCION", "IDDEPOSITO", "CANTIDAD", "CANTIDADUD", "IDUNIDAD",
                                                         "IMPORTE", "TOTAL", "importe_s_iva", "AlicIVA", "NRO_LOTE",
                                                         "NRO_SERIE"})),
          item(Stmt::insert(db, "V_MV_CPTEINSUMOS", {"TC", "IDCOMPROBANTE", "IdComplemento", "ITEM", "IDARTICULO", "DESCRIPCION",
                                                     "IDDEPOSITO", "CANTIDAD", "CANTIDADUD", "CANTIDADPREPARADA", "CANTIDADENTREGADA",
                                                     "IDUNIDAD", "IMPORTE", "TOTAL", "NRO_LOTE", "NRO_SERIE", "CANT_BL"})),
          mov(Stmt::insert(db, "MV_STOCK", {"IDARTICULO", "IDDEPOSITO", "FECHA", "TC", "IDCOMPROBANTE", "IdComplemento", "ITEM", "CANTIDAD",
                                            "CANTIDADUD", "IDUNIDAD", "PRECIOVENTA", "NROLOTE", "NROSERIE", "CUENTAPROVEEDOR", "UNEGOCIO",
                                            "IDMOTIVOSTOCK", "IDDEPOSITO_DESTINO", "TC_ORIGEN", "IDCOMPROBANTE_ORIGEN", "CANT_BL",
                                            "ANULADO", "USUARIO"}))
    {
    }
    Stmt cpte, compra, compraItem, item, mov;
};

// One voucher line as it moves stock.
struct Line {
    int article;
    std::string warehouse;
    double qty;          // in the line's unit, signed
    double qtyBase;      // in the article's base unit, signed
    std::string unit;
    std::string lot, serial;
    std::string other;   // the other warehouse of a transfer
};

// Simulates the period day by day. Each pass chooses a voucher type, builds its lines against the
// stock in memory, then writes header, items and MV_STOCK rows. Because lines that take out are
// limited by what earlier ones left, the order of vouchers matters and days must go forward. The
// open documents are written at the end, with the same statements.
void Generator::writeMovements(sqlite3* db, DemoSummary& summary)
{
    Writers w(db);
    const size_t nw = kWarehouses.size();
    // One cell per article and warehouse in a flat array, in base units. Lots use the same layout,
    // each cell with its queue in order of arrival.
    std::vector<double> stock(articles_.size() * nw, 0.0);
    std::vector<std::deque<Lot>> lots(articles_.size() * nw);
    // The first article that can move is the busy one. It gets special treatment only when the
    // size sets a target for it.
    const int hot = stockArticles_.empty() ? -1 : stockArticles_.front();
    long long produced = 0, hotProduced = 0, lineCounter = 0;
    const long long target = size_.movements;
    const long long hotTarget = size_.hotMovements;

    // The warehouse must be one of kWarehouses; any other would give an index one past the last
    // and so reach into the next article's cells.
    const auto whIndex = [&](const std::string& wh) {
        return static_cast<size_t>(std::find(kWarehouses.begin(), kWarehouses.end(), wh) - kWarehouses.begin());
    };
    // With four warehouses, article 3 in the third one is cell 3 * 4 + 2 = 14.
    const auto cell = [&](int art, const std::string& wh) { return static_cast<size_t>(art) * nw + whIndex(wh); };
    const auto unitOf = [](const std::string& wh) { return fmtCode(wh == kWarehouses[2] ? "2" : "1", 4); };
    // Lines that take stock out: never more than there is, lots first in, first out.
    bool cancelled = false;
    // Takes a line with a negative qtyBase, cuts it to what the shelf holds and rewrites it in the
    // base unit. With 4 on the shelf a request for 6 takes 4. It returns false when nothing can be
    // taken, and the caller must then drop the line.
    const auto takeOut = [&](Line& l) {
        double& s = stock[cell(l.article, l.warehouse)];
        double want = -l.qtyBase;
        if (want > s)
            want = std::floor(std::max(0.0, s));
        if (want <= 0)
            return false;
        const Article& a = articles_[l.article];
        // By weight, one line takes at most a fifth of the shelf or 0.25 kg, whichever is more:
        // with 10 kg there, a request for 3 becomes 2.
        if (a.weighed)
            want = round3(std::min(want, std::max(0.25, s * 0.2)));
        l.qtyBase = -want;
        l.qty = -want;
        l.unit = a.unit;
        // A cancelled voucher leaves the stock alone, just as finishLoad leaves cancelled rows out
        // of the totals.
        if (!cancelled)
            s -= want;
        auto& q = lots[cell(l.article, l.warehouse)];
        // Quantities are doubles, so a remainder this small counts as empty.
        while (!q.empty() && q.front().left <= 1e-9)
            q.pop_front();
        if (!q.empty()) {
            // The line names only the oldest lot, though its quantity may run on into the next
            // ones. What the lots cannot cover came in without a lot and needs no entry.
            l.lot = q.front().number;
            double rest = want;
            for (auto& lot : q) {
                const double t = std::min(rest, lot.left);
                lot.left -= t;
                rest -= t;
                if (rest <= 1e-9)
                    break;
            }
        }
        return true;
    };
    // Puts a line with a positive qtyBase on the shelf and fills in its unit, lot and serial
    // number. Only purchases may come in boxes or bring a new lot or serial number; returns and
    // adjustments enter in the base unit without them.
    const auto putIn = [&](Line& l, const QDate& day, bool purchase) {
        const Article& a = articles_[l.article];
        if (purchase && a.boxCoef && rnd_.chance(0.5)) {
            // The quantity is rounded to whole boxes, at least one, and the base quantity follows:
            // 17 units in boxes of 12 become 1 box and 12 units, 25 in boxes of 10 become 3 boxes
            // and 30 units.
            const int boxes = std::max(1, static_cast<int>(std::llround(l.qtyBase / a.boxCoef)));
            l.qty = boxes;
            l.qtyBase = static_cast<double>(boxes) * a.boxCoef;
            l.unit = "CJ";
        } else {
            l.qty = l.qtyBase;
            l.unit = a.unit;
        }
        if (a.perishable && purchase) {
            // The expiry varies by up to three days, so purchases of one article on one day can
            // fall into different lots.
            const QDate expiry = day.addDays(a.shelfLife + rnd_.between(-3, 3));
            l.lot = rnd_.chance(0.9) ? lotOf(expiry) : std::string();   // some entries carry no lot
            if (!l.lot.empty())
                lots[cell(l.article, l.warehouse)].push_back({l.lot, l.qtyBase});
        }
        // lineCounter rises with each attempted line, so no two lines share a serial number.
        if (a.serial && purchase)
            l.serial = fmtCode("SN" + zeros(100000 + lineCounter, 8), 25);
        if (!cancelled)
            stock[cell(l.article, l.warehouse)] += l.qtyBase;
    };

    // Hides the schema's Kind inside this function. The weights are relative: they add up to 88,
    // so FC comes up 30 times in 88.
    struct Kind {
        const char* tc;
        int weight;
    };
    const std::vector<Kind> kinds = {{"FCC", 12}, {"FC", 30}, {"FCE", 8}, {"CB", 14}, {"RM", 6}, {"NC", 4}, {"TR", 10}, {"AJ", 4}};
    int totalWeight = 0;
    for (const auto& k : kinds)
        totalWeight += k.weight;

    // A few long vouchers, at set points of the period, so that their prints
    // run over several pages: a purchase, a sales invoice of letter A and a
    // transfer, each taken from the central warehouse.
    struct Long {
        const char* tc;
        int lines;
        double at;   // share of the movements written before it
        bool done;
    };
    // At most one is taken per voucher, in this order when several are due, and none in the first
    // three days, when the shelves are still filling.
    std::vector<Long> longs = {{"FCC", 80, 0.30, false}, {"FC", 150, 0.55, false}, {"TR", 60, 0.75, false}};

    const int days = size_.days;
    int voucherCount = 0;
    for (int dayIndex = 0; dayIndex < days && produced < target; ++dayIndex) {
        const QDate day = from_.addDays(dayIndex);
        // The rows due by the end of this day. With 60,000 rows over 365 days the first day ends
        // at 164 and the second at 328; the last day comes out at the target itself. Rows a
        // voucher writes beyond one day's figure count towards the next.
        const long long quota = target * (dayIndex + 1) / days;
        int seq = 0;
        while (produced < quota) {
            // The first days fill the shelves.
            std::string tc = "FCC";
            int longLines = 0;
            for (Long& l : longs)
                if (!l.done && produced >= static_cast<long long>(target * l.at) && dayIndex >= 3) {
                    tc = l.tc;
                    longLines = l.lines;
                    l.done = true;
                    break;
                }
            // In the first three days four vouchers in five stay purchases, as sales would find
            // nothing to take.
            if (!longLines && (dayIndex >= 3 || rnd_.chance(0.2))) {
                // Walks the list taking off weights until the draw fits: 45 less 12 is 33, less 30
                // is 3, and 3 is under 8, so the type is FCE.
                int r = rnd_.below(totalWeight);
                for (const auto& k : kinds) {
                    if (r < k.weight) {
                        tc = k.tc;
                        break;
                    }
                    r -= k.weight;
                }
            }
            const bool purchase = tc == "FCC";
            const bool entry = purchase || tc == "NC";
            const bool transfer = tc == "TR";
            const bool adjust = tc == "AJ";
            // Purchases enter only at the central warehouse or the northern branch; the other two
            // get their goods by transfer.
            std::string wh = kWarehouses[purchase ? (rnd_.chance(0.7) ? 0 : 2) : rnd_.below(static_cast<int>(nw))];
            std::string dest;
            if (transfer) {
                wh = kWarehouses[rnd_.chance(0.6) ? 0 : rnd_.below(static_cast<int>(nw))];
                if (longLines)
                    wh = kWarehouses[0];
                // Draws until the destination differs from the origin, which ends only because
                // there is more than one warehouse.
                do
                    dest = kWarehouses[rnd_.below(static_cast<int>(nw))];
                while (dest == wh);
            }
            if (longLines)
                wh = kWarehouses[0];
            const int supplierIndex = rnd_.below(static_cast<int>(suppliers_.size()));
            int clientIndex = rnd_.chance(0.4) ? 0 : rnd_.below(static_cast<int>(clients_.size()));
            if (longLines && clientIndex == 0)
                clientIndex = 1;   // a registered customer: letter A
            const int wantLines = longLines ? longLines
                                  : purchase ? rnd_.between(2, 6) : transfer ? rnd_.between(2, 8) : rnd_.between(1, 5);
            cancelled = !purchase && !transfer && !adjust && rnd_.chance(0.01);
            // A transfer line writes one row out and one row in, so it counts twice towards the
            // target.
            const long long rowsPerLine = transfer ? 2 : 1;

            std::vector<Line> lines;
            // Rows of the busy article in the lines collected so far, which hotProduced does not
            // include until they are written.
            long long hotPending = 0;
            // A long voucher tries until it has its lines (or the shelves run out).
            const int tries = longLines ? wantLines * 6 : wantLines;
            for (int li = 0; li < tries && static_cast<int>(lines.size()) < wantLines; ++li) {
                ++lineCounter;
                // The busy article keeps its share of the rows written so far.
                const long long rowsSoFar = produced + static_cast<long long>(lines.size()) * rowsPerLine + rowsPerLine;
                // Compares shares by multiplying crosswise, free of rounding. With a target of
                // 100,000 in 1,000,000 and 50 rows so far, 4 busy rows give 4 million against 5
                // million, so another is due; 5 rows give 5 million and it is not.
                const bool wantHot = hot >= 0 && hotTarget > 0 && hotProduced + hotPending < hotTarget
                                     && (hotProduced + hotPending) * target < hotTarget * rowsSoFar;
                int art = wantHot ? hot : pickArticle(!entry);
                // When the busy article comes up by chance out of its turn the try is given up, or
                // it would exceed its share.
                if (art == hot && !wantHot && hotTarget > 0)
                    continue;
                const Article& a = articles_[art];
                Line l{art, wh, 0, 0, a.unit, {}, {}, dest};
                // Drawn for every line, even where another quantity replaces it, so it belongs to
                // the sequence.
                const double base = a.weighed ? round3(0.2 + rnd_.real() * 3.0) : static_cast<double>(rnd_.between(1, 6));
                if (purchase) {
                    l.qtyBase = a.weighed ? round3(5 + rnd_.real() * 20) : static_cast<double>(rnd_.between(6, 30));
                    putIn(l, day, true);
                } else if (tc == "NC") {
                    l.qtyBase = a.weighed ? round3(0.2 + rnd_.real()) : 1;
                    putIn(l, day, false);
                } else if (adjust) {
                    // Three adjustments in ten add stock and the rest take some out.
                    if (rnd_.chance(0.3)) {
                        l.qtyBase = a.weighed ? round3(0.1 + rnd_.real()) : rnd_.between(1, 3);
                        putIn(l, day, false);
                    } else {
                        l.qtyBase = -(a.weighed ? round3(0.1 + rnd_.real()) : rnd_.between(1, 3));
                        if (!takeOut(l))
                            continue;
                    }
                } else {
                    // Transfers move four times what a sale would.
                    l.qtyBase = -(transfer ? base * 4 : base);
                    if (!takeOut(l))
                        continue;   // nothing on the shelf
                }
                if (art == hot)
                    hotPending += rowsPerLine;
                lines.push_back(l);
            }
            if (lines.empty())
                continue;
            // Exactly the target: cut the last voucher short.
            while (!lines.empty() && produced + static_cast<long long>(lines.size()) * rowsPerLine > target)
                lines.pop_back();
            if (lines.empty())
                break;

            // Sales documents get letter B for the final consumer and A for a named client; till
            // tickets, delivery notes, transfers and adjustments get X.
            const std::string letter = purchase ? "A" : (tc == "FC" || tc == "FCE" || tc == "NC") ? (clientIndex == 0 ? "B" : "A") : "X";
            const std::string pos = purchase ? zeros(1 + supplierIndex, 4) : (wh == kWarehouses[2] ? "0002" : "0001");
            // A purchase carries its supplier's numbering, so the supplier's code joins the key
            // and each supplier counts from 1.
            const std::string number = purchase ? nextNumber(tc + suppliers_[supplierIndex], letter, pos) : nextNumber(tc, letter, pos);
            // Spreads the vouchers between 8 and 18 hours by their number in the day: the one with
            // seq 3 is at 11:21:39. The hour starts over every 11 vouchers, so times do not follow
            // the order of writing.
            const std::string when = dateText(day) + " " + zeros(8 + seq % 11, 2) + ":" + zeros((seq * 7) % 60, 2) + ":" + zeros((seq * 13) % 60, 2);
            ++seq;
            const std::string account = purchase ? suppliers_[supplierIndex] : (transfer || adjust) ? std::string() : clients_[clientIndex];
            const std::string name = purchase ? supplierNames_[supplierIndex] : (transfer || adjust) ? std::string() : clientNames_[clientIndex];
            const std::string motive = purchase ? "1" : tc == "NC" ? "3" : transfer ? "4" : adjust ? (rnd_.chance(0.5) ? "5" : "7") : "2";
            const bool delivery = (tc == "FC") && rnd_.chance(0.08);
            std::string originTc, originNumber;
            if (tc == "FC" && !orders_.empty() && rnd_.chance(0.1)) {
                const auto& o = orders_[rnd_.below(static_cast<int>(orders_.size()))];
                originTc = o.first;
                originNumber = o.second;
            }

            // Each line at the price of its own unit (a box costs its units);
            // letter A prices are net and the voucher adds 21 % VAT.
            const auto unitPriceOf = [&](const Line& l) {
                const Article& a = articles_[l.article];
                return purchase ? (trim(a.currency) == "2" ? a.cost * 1000 : a.cost) : a.price;
            };
            const auto linePriceOf = [&](const Line& l) {
                // With 12 units to the box and a unit price of 100, a line in boxes costs 1,200
                // each. Both quantities have the same sign, so the ratio is positive even for
                // goods going out.
                return l.qty != 0 ? round2(unitPriceOf(l) * (l.qtyBase / l.qty)) : unitPriceOf(l);
            };
            double total = 0;
            for (const Line& l : lines)
                total += round2(std::fabs(l.qty) * linePriceOf(l));
            // Only the header of a purchase includes the tax: lines adding up to 1,000 give 1,210.
            if (purchase)
                total = round2(total * 1.21);
            // Purchases go to the C_ tables and everything else to the V_ tables, while the
            // movements of both end up in MV_STOCK.
            if (purchase)
                w.compra.run(tc, number, 0, number.substr(0, 4), number.substr(4, 8), letter, when, account, name, unitOf(wh), wh,
                             fmtCode("4", 4), total, fmtCode("1", 4), false, kDemoUser);
            else
                w.cpte.run(tc, number, 0, number.substr(0, 4), number.substr(4, 8), letter, when, account, name, unitOf(wh), wh,
                           dest.empty() ? std::string() : dest, fmtCode(transfer || adjust ? "" : "1", 4),
                           tc == "CB" ? fmtCode(wh == kWarehouses[2] ? "2" : "1", 4) : std::string(), total, fmtCode("1", 4), 1.0,
                           originTc, originNumber, delivery, cancelled, kDemoUser);
            ++voucherCount;

            int item = 0;
            for (Line& l : lines) {
                ++item;
                const Article& a = articles_[l.article];
                const double unitPrice = unitPriceOf(l);
                const double linePrice = linePriceOf(l);
                // The same quantity in packages, to two decimals: 30 units in packages of 12 are
                // 2.5. It keeps the sign for the movement, and the voucher item takes it without.
                const double bl = a.packCoef ? std::round(l.qtyBase / a.packCoef * 100.0) / 100.0 : 0.0;
                const double q = std::fabs(l.qty);
                if (purchase) {
                    // Voucher items hold positive quantities; only MV_STOCK shows by its sign
                    // whether goods came or went.
                    w.compraItem.run(tc, number, 0, account, item, a.code, a.description, wh, q, std::fabs(l.qtyBase), l.unit,
                                     linePrice, round2(q * linePrice), linePrice, 21.0, l.lot, l.serial);
                } else {
                    // On a voucher for delivery, seven lines in ten are only half delivered,
                    // rounded down: 2 of 5. On the others everything counts as delivered.
                    const double delivered = delivery && rnd_.chance(0.7) ? std::floor(q / 2) : q;
                    w.item.run(tc, number, 0, item, a.code, a.description, wh, q, std::fabs(l.qtyBase), q, delivered, l.unit,
                               linePrice, round2(q * linePrice), l.lot, l.serial, std::fabs(bl));
                }
                // Writes one stock row and counts it. All rows pass through here, so produced
                // stays equal to the number of rows written.
                const auto write = [&](const std::string& where, double q, double qb, const std::string& other, double b) {
                    w.mov.run(a.code, where, when, tc, number, 0, item, q, qb, l.unit, unitPrice, l.lot, l.serial,
                                  purchase ? account : a.supplier, unitOf(where), fmtCode(motive, 4), other, originTc, originNumber,
                                  b, cancelled, kDemoUser);
                    ++produced;
                    if (l.article == hot)
                        ++hotProduced;
                };
                write(l.warehouse, l.qty, l.qtyBase, transfer ? l.other : std::string(), bl);
                if (transfer) {
                    // The second row mirrors the first: 8 out of the origin are -8 there and +8 at
                    // the destination, each row naming the other warehouse.
                    write(l.other, -l.qty, -l.qtyBase, l.warehouse, -bl);
                    // takeOut has already lowered the origin; the destination rises only now, and
                    // the lot travels along so that later sales there can use it.
                    stock[cell(l.article, l.other)] += -l.qtyBase;
                    if (!l.lot.empty())
                        lots[cell(l.article, l.other)].push_back({l.lot, -l.qtyBase});
                }
            }
        }
    }
    summary.movements = produced;
    summary.vouchers += voucherCount;
    if (hotTarget > 0)
        summary.hotArticle = QString::fromStdString(articles_[hot].code);
    // Counts the first article's rows even when the size sets no target for it, in which case
    // hotArticle stays unset.
    summary.hotMovements = hotProduced;
    writeOpenDocuments(db, w, summary);
}

// Writes headers and items only, no MV_STOCK rows, so these documents do not touch the stock or
// the movement count. Their dates fall within the last 120 days, or within the period when it is
// shorter.
void Generator::writeOpenDocuments(sqlite3* db, Writers& w, DemoSummary& summary)
{
    // Open orders (NP), quotes (PR), work orders (OT) and production orders
    // (OP): they move no stock; their items are partly prepared.
    const std::vector<const char*> types = {"NP", "PR", "OT", "OP"};
    for (const char* tc : types) {
        for (int i = 0; i < size_.docs; ++i) {
            const QDate day = until_.addDays(-rnd_.below(std::min(size_.days, 120)));
            const std::string wh = kWarehouses[rnd_.below(static_cast<int>(kWarehouses.size()))];
            const std::string number = nextNumber(tc, "X", "0001");
            // Starts at 1, so the final consumer never has an open document.
            const int clientIndex = 1 + rnd_.below(static_cast<int>(clients_.size()) - 1);
            const bool cancelled = rnd_.chance(0.05);
            const std::string when = dateText(day) + " " + zeros(9 + i % 9, 2) + ":" + zeros((i * 11) % 60, 2) + ":00";
            // The last order is a long one (two hundred lines).
            const int nLines = std::string(tc) == "NP" && i == size_.docs - 1 ? 200 : rnd_.between(1, 6);
            std::vector<int> arts;
            std::vector<double> qtys;
            double total = 0;
            for (int k = 0; k < nLines; ++k) {
                arts.push_back(pickArticle(true));
                const Article& a = articles_[arts.back()];
                qtys.push_back(a.weighed ? round3(1 + rnd_.real() * 4) : rnd_.between(1, 24));
                total += round2(qtys.back() * a.price);
            }
            // A production order has no client: its account is Null and a fixed text stands as the
            // name.
            w.cpte.run(std::string(tc), number, 0, number.substr(0, 4), number.substr(4, 8), "X", when,
                       std::string(tc) == "OP" ? std::string() : clients_[clientIndex],
                       std::string(tc) == "OP" ? std::string("PRODUCCION INTERNA") : clientNames_[clientIndex], fmtCode("1", 4), wh,
                       std::string(), fmtCode("1", 4), std::string(), round2(total), fmtCode("1", 4), 1.0, std::string(), std::string(),
                       false, cancelled, kDemoUser);
            ++summary.vouchers;
            if (std::string(tc) == "NP")
                orders_.push_back({tc, number});
            for (size_t k = 0; k < arts.size(); ++k) {
                const Article& a = articles_[arts[k]];
                const double q = qtys[k];
                // Four items in ten are prepared in part: whole units, rounded down, always below
                // the ordered quantity and possibly 0.
                const double prepared = rnd_.chance(0.4) ? std::floor(q * rnd_.real()) : 0.0;
                w.item.run(std::string(tc), number, 0, static_cast<int>(k) + 1, a.code, a.description, wh, q, q, prepared, 0.0, a.unit, a.price,
                           round2(q * a.price), std::string(), std::string(), 0.0);
            }
        }
    }
    Q_UNUSED(db);
}

// Writes the whole main database in one transaction. generateDemo has taken away the big tables'
// indexes and triggers before this, so STK_STOCK is not complete until finishLoad has run.
void Generator::writeMain(sqlite3* db, DemoSummary& summary)
{
    run(db, "BEGIN");
    writeLookups(db, false);
    writeUsers(db);
    writeConfiguration(db, false);
    std::vector<int> all(articles_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    writeArticles(db, all);
    writeRates(db);
    summary.articles = static_cast<int>(articles_.size());
    writeMovements(db, summary);
    run(db, "COMMIT");
}

void Generator::writeStatistics(sqlite3* db)
{
    Stmt cfg = Stmt::insert(db, "TA_CONFIGURACION", {"CLAVE", "GRUPO", "VALOR"});
    cfg.run("TIMEOUT", "BaseDeDatos", "45");
}

void Generator::writeGroup(sqlite3* db, DemoSummary& summary)
{
    // The group company's database holds the articles of the shared
    // suppliers, its own warehouse (the special one) with their stock, and the
    // reservations of the group's companies on that warehouse.
    run(db, "BEGIN");
    writeLookups(db, true);
    writeUsers(db);
    writeConfiguration(db, true);
    std::vector<int> shared;
    for (size_t i = 0; i < articles_.size(); ++i) {
        const Article& a = articles_[i];
        const auto s = std::find(suppliers_.begin(), suppliers_.end(), a.supplier) - suppliers_.begin();
        // Only plain articles are shared: sizes and colours are left out, together with what
        // cannot move. Each supplier is found because buildMaster took it from this same list.
        if (sharedSupplier_[s] && !a.isParent && a.parent < 0 && !a.noStock && !a.suspended)
            shared.push_back(static_cast<int>(i));
    }
    writeArticles(db, shared);

    Stmt mov = Stmt::insert(db, "MV_STOCK", {"IDARTICULO", "IDDEPOSITO", "FECHA", "TC", "IDCOMPROBANTE", "ITEM", "CANTIDAD", "CANTIDADUD",
                                             "IDUNIDAD", "PRECIOVENTA", "CUENTAPROVEEDOR", "UNEGOCIO", "IDMOTIVOSTOCK", "ANULADO", "USUARIO"});
    Stmt res = Stmt::insert(db, "V_MV_RESERVAS", {"FECHA", "IDARTICULO", "IDDEPOSITO", "CANTIDAD", "CUENTA", "NOMBRE", "TC",
                                                  "IDCOMPROBANTE", "EMPRESA", "USUARIO", "OBSERVACIONES", "ANULADA"});
    const std::vector<const char*> companies = {"EL EJEMPLO CORDOBA", "EL EJEMPLO ROSARIO", "EL EJEMPLO MENDOZA"};
    // The counters run over all articles, so each row gets a voucher number of its own and ITEM
    // can stay 1.
    long long numberIn = 0, numberOut = 0, numberRes = 0;
    for (int i : shared) {
        const Article& a = articles_[i];
        const double cost = trim(a.currency) == "2" ? a.cost * 1000 : a.cost;
        double onHand = 0;
        const int entries = rnd_.between(1, 3);
        for (int e = 0; e < entries; ++e) {
            const double q = a.weighed ? round3(10 + rnd_.real() * 30) : rnd_.between(24, 120);
            const QDate d = from_.addDays(rnd_.below(size_.days));
            mov.run(a.code, kSpecialWarehouse, dateText(d) + " 10:00:00", "FCC", "0001" + zeros(++numberIn, 8) + "A", 1, q, q, a.unit,
                    cost, a.supplier, fmtCode("1", 4), fmtCode("1", 4), false, "GRUPO");
            onHand += q;
        }
        // At most half of what came in goes out, in whole units: 100 on hand and a draw of 0.61
        // give 30. When it rounds down to 0 there is no row.
        const double out = std::floor(onHand * rnd_.real() * 0.5);
        if (out > 0) {
            mov.run(a.code, kSpecialWarehouse, dateText(until_.addDays(-rnd_.below(30))) + " 16:00:00", "RM",
                    "0001" + zeros(++numberOut, 8) + "X", 1, -out, -out, a.unit, a.price, a.supplier, fmtCode("1", 4), fmtCode("2", 4),
                    false, "GRUPO");
            onHand -= out;
        }
        // Six articles in ten have one to three reservations, each by a named client and one of
        // the three companies. They are rows of their own and do not lower the stock.
        if (rnd_.chance(0.6)) {
            const int count = rnd_.between(1, 3);
            for (int r = 0; r < count; ++r) {
                const double q = a.weighed ? round3(1 + rnd_.real() * 3) : rnd_.between(1, 12);
                const int c = 1 + rnd_.below(static_cast<int>(clients_.size()) - 1);
                res.run(dateText(until_.addDays(-rnd_.below(20))) + " 11:00:00", a.code, kSpecialWarehouse, q, clients_[c],
                        clientNames_[c], "NP", "0001" + zeros(++numberRes, 8) + "X", companies[rnd_.below(3)], kDemoUser,
                        "RESERVA PARA ENTREGA", rnd_.chance(0.1));
                ++summary.reservations;
            }
        }
    }
    run(db, "COMMIT");
}

// Reads name and text of the schema objects of a kind on the given tables.
std::vector<std::pair<std::string, std::string>> objectsOn(sqlite3* db, const char* type, const std::vector<std::string>& tables)
{
    // Everything is read and the statement closed before returning, so the caller can drop the
    // objects it got. Indexes SQLite makes by itself for keys have no sql text; they are left out
    // because they cannot be dropped or created again from a text. Table names must match in case.
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& t : tables) {
        sqlite3_stmt* st = nullptr;
        const std::string q = std::string("SELECT name, sql FROM sqlite_master WHERE type = '") + type
                              + "' AND sql IS NOT NULL AND tbl_name = '" + t + "' ORDER BY name";
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        while (sqlite3_step(st) == SQLITE_ROW)
            found.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
        sqlite3_finalize(st);
    }
    return found;
}

// The bulk load runs without the secondary indexes of the big tables and
// without the stock triggers; finishLoad builds the indexes, fills the stock
// table as the triggers would have, and puts the triggers back.
struct Suspended {
    std::vector<std::string> indexes;
    std::vector<std::string> triggers;
};

// Drops the objects and returns their texts. Until finishLoad runs, new movements do not reach the
// stock table and searches on these tables have no secondary index.
Suspended suspendForLoad(sqlite3* db)
{
    Suspended s;
    for (const auto& [name, sql] : objectsOn(db, "index", {"MV_STOCK", "V_MV_CPTEINSUMOS", "V_MV_CPTE"})) {
        run(db, "DROP INDEX " + name);
        s.indexes.push_back(sql);
    }
    for (const auto& [name, sql] : objectsOn(db, "trigger", {"MV_STOCK"})) {
        run(db, "DROP TRIGGER " + name);
        s.triggers.push_back(sql);
    }
    return s;
}
// Trades protection for speed while the file is being filled. With no journal a transaction cannot
// be rolled back, which is acceptable only because generateDemo deletes the files when anything
// fails. It must run outside a transaction, as SQLite does not change these settings within one.
void fastLoad(sqlite3* db)
{
    run(db, "PRAGMA journal_mode = OFF");
    run(db, "PRAGMA synchronous = OFF");
    // A negative size is in KiB, so this is about 195 MiB.
    run(db, "PRAGMA cache_size = -200000");
    run(db, "PRAGMA temp_store = MEMORY");
}

// Puts back what suspendForLoad took and computes what the triggers would have kept. The group's
// load passes an empty list because its triggers stayed in place during the load, so its stock
// table is not rebuilt here.
void finishLoad(sqlite3* db, const Suspended& s)
{
    run(db, "BEGIN");
    for (const auto& sql : s.indexes)
        run(db, sql);
    if (!s.triggers.empty()) {
        // Starts from an empty table so that nothing is counted twice. Rows of +12, -5 and a
        // cancelled -3 give a stock of 7; the rounding removes what adding doubles leaves behind.
        run(db, "DELETE FROM STK_STOCK");
        run(db, "INSERT INTO STK_STOCK (IDARTICULO, IDDEPOSITO, STOCK, CANT_BL)"
                " SELECT IDARTICULO, IDDEPOSITO, round(SUM(CANTIDADUD), 4), round(SUM(COALESCE(CANT_BL, 0)), 4) FROM MV_STOCK"
                " WHERE ANULADO = 0 GROUP BY IDARTICULO, IDDEPOSITO");
        // The codes of the movements, which their trigger keeps.
        for (const auto& sql : s.triggers)
            if (sql.find("STK_MV_CODIGOS") != std::string::npos) {
                run(db, "DELETE FROM STK_MV_CODIGOS");
                run(db, "INSERT INTO STK_MV_CODIGOS (IDARTICULO) SELECT DISTINCT IDARTICULO FROM MV_STOCK");
                break;
            }
        for (const auto& sql : s.triggers)
            run(db, sql);
    }
    run(db, "COMMIT");
    // After the indexes are back, so that the planner's figures include them.
    run(db, "ANALYZE");
    // Back to a journal and full syncing for whatever still runs on this connection.
    run(db, "PRAGMA journal_mode = DELETE");
    run(db, "PRAGMA synchronous = FULL");
}

// Makes a new database file with its schema and holds a connection to it until the end of the
// scope. createDatabase closes its own connection, so the file is opened a second time here.
class Database {
public:
    Database(const QString& path, Kind kind) : path_(path)
    {
        createDatabase(path, kind);
        db_ = openDatabase(path, false);
    }
    ~Database() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

} // namespace

QString encipherPassword(const QString& plain)
{
    return gUtiles().Encripta(plain);
}

QString decipherPassword(const QString& stored)
{
    return gUtiles().Desencripta(stored);
}

// Offers the stored form of codes to other code, so that its lookups match what the generator
// wrote.
QString storedCode(const QString& code, int width)
{
    return QString::fromStdString(fmtCode(code.toStdString(), width));
}

// Checks the options and the target files, builds the shop in memory and fills the databases one
// after another. The group comes after the main database because both use the same generator,
// whose random sequence simply runs on.
DemoSummary generateDemo(const DemoOptions& options)
{
    if (options.dataFolder.trimmed().isEmpty())
        fail(QStringLiteral("Falta la carpeta de datos"));
    const Size size = sizeFor(options.size);
    const QDir data(options.dataFolder);
    DemoSummary summary;
    summary.mainPath = data.filePath(QStringLiteral("demo/%1.db").arg(QLatin1String(kDemoDbName)));
    summary.statisticsPath = data.filePath(QStringLiteral("demo/%1.db").arg(QLatin1String(kStatisticsDbName)));
    summary.groupPath = data.filePath(QStringLiteral("grupo/%1.db").arg(QLatin1String(kGroupDbName)));
    const QStringList paths = {summary.mainPath, summary.statisticsPath, summary.groupPath};

    // All files are checked before the first one is deleted, so a refusal leaves every existing
    // file in place.
    for (const QString& p : paths) {
        if (!QFileInfo::exists(p))
            continue;
        if (!options.force)
            fail(QStringLiteral("La base de datos %1 ya existe; use --force para reemplazarla").arg(QDir::toNativeSeparators(p)));
    }
    for (const QString& p : paths) {
        if (QFileInfo::exists(p) && !QFile::remove(p))
            fail(QStringLiteral("No se pudo reemplazar %1").arg(QDir::toNativeSeparators(p)));
        if (!QDir().mkpath(QFileInfo(p).absolutePath()))
            fail(QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(QFileInfo(p).absolutePath())));
    }

    Generator gen(options, size);
    gen.buildMaster();
    DemoContext ctx{options, summary, gen.firstDay(), gen.lastDay(), {}};
    try {
        {
            // The inner scope closes the connection at its end, also when an exception passes
            // through, so the file is no longer open when the handler below removes it.
            Database main(summary.mainPath, Kind::Main);
            fastLoad(main.get());
            const Suspended suspended = suspendForLoad(main.get());
            gen.writeMain(main.get(), summary);
            // These run before finishLoad, so any movements they add are included in the stock
            // totals it computes.
            demo::writeVouchers(main.get(), ctx);
            demo::writeReceipts(main.get(), ctx);
            demo::writeReports(main.get(), ctx);
            finishLoad(main.get(), suspended);
        }
        {
            Database stats(summary.statisticsPath, Kind::Statistics);
            gen.writeStatistics(stats.get());
        }
        {
            Database group(summary.groupPath, Kind::Group);
            fastLoad(group.get());
            gen.writeGroup(group.get(), summary);
            finishLoad(group.get(), Suspended{});
        }
        // Comes last, when the three databases are complete and closed.
        demo::writeReplication(ctx);
    } catch (...) {
        // Leave no half-built demo behind.
        for (const QString& p : paths)
            QFile::remove(p);
        for (const QString& p : ctx.createdFiles)
            QFile::remove(p);
        throw;
    }
    return summary;
}

} // namespace dbschema
