// The program's own Spanish and French texts are written with their accents. The five-language
// tables (five string literals in a row: Chinese, English, Spanish, French, Ukrainian) are read
// from the sources, and their Spanish and French texts are searched for words that only exist
// with an accent. The words listed are ones no text kept word for word from the analyzer uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Table {
  std::string file;
  int line = 0;
  std::vector<std::string> texts;  // the five, escapes left as written
};

struct Literal {
  size_t begin, end;  // of the whole literal in the source, quotes included
  int line;
  std::string text;
};

// The string literals of a C++ source, comments and character literals skipped.
std::vector<Literal> Literals(const std::string& s) {
  std::vector<Literal> out;
  int line = 1;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') ++line;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      --i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      const size_t stop = e == std::string::npos ? s.size() : e + 2;
      line += static_cast<int>(std::count(s.begin() + i, s.begin() + stop, '\n'));
      i = stop - 1;
    } else if (c == '\'') {
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
    } else if (c == '"') {
      Literal l{i, 0, line, {}};
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\') l.text += s[i++];
        l.text += s[i];
      }
      l.end = i + 1;
      out.push_back(l);
    }
  }
  return out;
}

bool OnlySpace(const std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!std::isspace(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Runs of five texts (adjacent literals joined) separated by single commas, whose first holds
// Chinese or whose last holds Cyrillic.
std::vector<Table> Tables(const std::string& file, const std::string& src) {
  std::vector<Literal> joined;
  for (const Literal& l : Literals(src)) {
    if (!joined.empty() && OnlySpace(src, joined.back().end, l.begin)) {
      joined.back().text += l.text;
      joined.back().end = l.end;
    } else {
      joined.push_back(l);
    }
  }
  const auto comma = [&](const Literal& a, const Literal& b) {
    std::string between = src.substr(a.end, b.begin - a.end);
    for (size_t c = between.find("//"); c != std::string::npos; c = between.find("//"))
      between.erase(c, between.find('\n', c) == std::string::npos ? std::string::npos : between.find('\n', c) - c);
    for (size_t c = between.find("/*"); c != std::string::npos; c = between.find("/*"))
      between.erase(c, between.find("*/", c) == std::string::npos ? std::string::npos : between.find("*/", c) + 2 - c);
    between.erase(std::remove_if(between.begin(), between.end(), [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }),
                  between.end());
    return between == ",";
  };
  const auto chinese = [](const std::string& t) {
    for (unsigned char ch : t)
      if (ch >= 0xE4 && ch <= 0xE9) return true;
    return false;
  };
  const auto cyrillic = [](const std::string& t) {
    for (unsigned char ch : t)
      if (ch == 0xD0 || ch == 0xD1) return true;
    return false;
  };
  std::vector<Table> out;
  for (size_t i = 0; i + 4 < joined.size(); ++i) {
    bool run = true;
    for (size_t k = i; k < i + 4 && run; ++k) run = comma(joined[k], joined[k + 1]);
    if (!run || !(chinese(joined[i].text) || cyrillic(joined[i + 4].text))) continue;
    Table t{file, joined[i].line, {}};
    for (size_t k = i; k < i + 5; ++k) t.texts.push_back(joined[k].text);
    out.push_back(t);
  }
  return out;
}

// Words written in plain ASCII letters, lower-cased; a letter with an accent is part of its word,
// so "données" is never "donn". An escape such as \n or \u00A0 ends a word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  bool accented = false;
  const auto end = [&] {
    if (!w.empty() && !accented) out.push_back(w);
    w.clear();
    accented = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == '\\') {
      end();
      ++i;
      if (i < text.size() && text[i] == 'u') i += 4;
    } else if (std::isalpha(ch)) {
      w += static_cast<char>(std::tolower(ch));
    } else if (ch >= 0x80) {
      accented = true;
      w += static_cast<char>(ch);
    } else {
      end();
    }
  }
  end();
  return out;
}

const std::set<std::string> kSpanishWithoutAccent = {
    "anadir", "analisis", "aspiracion", "automaticamente", "basica", "configuracion", "contrasena", "desviacion",
    "dia", "estadistica", "informacion", "limite", "liquido", "maxima", "maximo", "minimo", "presion", "sesion",
    "tactil", "vacio", "tendra", "enjuagara", "sustituira"};
const std::set<std::string> kFrenchWithoutAccent = {
    "anterieure", "apres", "bibliotheque", "decimales", "deconnexion", "defaillance", "defaut", "deja", "delai",
    "demarrage", "depasser", "detection", "deviation", "differentiel", "duree", "ecran", "ecriture", "effacees",
    "enregistrees", "etat", "ete", "feminin", "frequence", "hopital", "immediate", "inferieure", "materiel",
    "medecin", "medecins", "numero", "paralleles", "parametrage", "periode", "precedent", "proprietes", "reactif",
    "reactifs", "redemarrage", "reglage", "regler", "regles", "repond", "requete", "superieure", "supprimees",
    "tete", "unite", "unites", "zero"};

// Each Spanish or French text of a table that holds one of the words, as "file:line word: text".
std::vector<std::string> Unaccented(const std::vector<Table>& tables) {
  std::vector<std::string> out;
  for (const Table& t : tables) {
    for (int lang : {2, 3}) {
      const auto& known = lang == 2 ? kSpanishWithoutAccent : kFrenchWithoutAccent;
      for (const std::string& w : Words(t.texts[lang]))
        if (known.count(w)) out.push_back(t.file + ":" + std::to_string(t.line) + " " + w + ": " + t.texts[lang]);
    }
  }
  return out;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The reader finds tables however they are written, and the check names a word only where it
// stands without its accent.
TEST(ProgramTexts, TheTableReaderAndTheWordCheck) {
  const std::string src =
      "auto a = PickText(l, \"就绪\", \"Ready\", \"Listo\", \"Pret\", \"Готовий\");\n"
      "// \"注释\", \"a\", \"b\", \"donnees\", \"c\"\n"
      "static const char* k[5] = {\"数据\", \"Data\", \"Sin datos de \"\n"
      "    \"configuracion\", \"Pas de donn\\u00E9es\",  // a comment between\n"
      "    \"Дані\"};\n"
      "char q = '\"'; auto b = Pick(\"Ready\", \"Listo\", \"Pret\", \"x\", \"y\");\n"
      "auto c = PickText(l, \"温度\", \"Temperature\", \"Temperatura\", \"Température basse\", \"Темп\");\n";
  const std::vector<Table> tables = Tables("x.cpp", src);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].texts[3], "Pret");
  EXPECT_EQ(tables[1].line, 3);
  EXPECT_EQ(tables[1].texts[2], "Sin datos de configuracion");
  EXPECT_EQ(tables[2].texts[3], "Température basse");
  EXPECT_EQ(Unaccented(tables), std::vector<std::string>{"x.cpp:3 configuracion: Sin datos de configuracion"});
  EXPECT_EQ(Words("Donn\\u00E9es r\xC3\xA9glage reglage\\nzero"), (std::vector<std::string>{"donn", "es", "reglage", "zero"}));
}

TEST(ProgramTexts, SpanishAndFrenchTextsCarryTheirAccents) {
  const fs::path root = QUORVEX_SOURCE_DIR;
  std::vector<Table> tables;
  for (const char* folder : {"analyzer", "app", "calibration", "controls", "core", "history", "lis", "measurement",
                             "printing", "qc", "service", "settings"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::vector<Table> found = Tables(fs::relative(e.path(), root).string(), Read(e.path()));
      tables.insert(tables.end(), found.begin(), found.end());
    }
  }
  // The reader still finds the tables (hundreds of them, the test screen's status among them).
  EXPECT_GT(tables.size(), 500u);
  EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const Table& t) {
    return t.texts[1] == "Aperture clogged" && t.texts[3] == "Orifice bouch\xC3\xA9";
  }));
  const std::vector<std::string> bad = Unaccented(tables);
  std::string list;
  for (const std::string& b : bad) list += b + "\n";
  EXPECT_TRUE(bad.empty()) << list;
}
