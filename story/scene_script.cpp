#include "story/scene_script.h"

#include "app/Module1.h"
#include "payout/end_code.h"

namespace scene_script {
namespace {

constexpr auto H = Portrait::heroine;
constexpr auto B = Portrait::boss;
constexpr auto N = Portrait::none;

// Each line must fit the 224-pixel text box or wrap within its five-line
// height; the speakers are Oruna (H), the shopkeeper (B) and the narrator (N).
const std::vector<Scene> table = {
    {"story1", N, {"ここは、とある町。", "この町に、ひとりの見習い", "魔法使いがやって来た。"}},
    {"story2", H, {"←彼女の名はオルナ。", "この町で修行するよう", "師匠に命じられたのだ。"}},
    {"story3",
     H,
     {"はぁ～……。", "空をうまく飛べないから", "歩いて来たけど……", "まさか十五日もかかるとは",
      "思わなかったよ～。"}},
    {"story4", N, {"長い長い道のりであった。", "", "ここでオルナは、ふと", "ある疑問を抱いた。"}},
    {"story5", H, {"ところで修行って", "何をすればいいんだろ？"}},
    {"story6", N, {"何をすべきか、まるで", "思いつかないのであった。"}},
    {"story7", H, {"ま、そのうち思いつくか！"}},
    {"story8", N, {"その疑問が片付くまで、", "さほど時間は", "かからなかった。"}},
    {"story9", N, {"その底抜けの明るさが", "うらやましい。"}},
    {"story10", H, {"ん？　誰か何か言った？"}},
    {"story11", N, {"いや、別に。"}},
    {"story12", H, {"まあいいや。時間もお金も", "たっぷりあるんだしね！"}},
    {"story13", N, {"そう言って、オルナは", "財布を探そうと", "ポケットに手を入れた。"}},
    {"story14", H, {"……あれ？"}},
    {"story15", H, {"な、ない！", "お財布がないよ～！"}},
    {"story16", N, {"どうやら、", "全財産の入った財布を", "どこかで落としてしまった", "らしい。"}},
    {"story17", H, {"どうしよう……。"}},
    {"story18", N, {"――考えること十五秒。"}},
    {"story19", H, {"修行の前に、まずは", "お金を稼がなくちゃ！"}},
    {"story20", H, {"腹が減っては戦はできぬ、", "って言うもんね！"}},
    {"story21", N, {"……それは微妙に", "使い方が違う気がする。"}},
    {"story22", H, {"とりあえず、どこかで", "お仕事を探さなきゃ。"}},
    {"story23", N, {"しばらく町を歩いて……", "", "そして――。"}},
    {"story24", H, {"「ペンキ屋のアルバイト、急募」だって！", "絵は好きだし、行ってみよう！"}},
    {"story25", N, {"オルナはペンキ屋に入る。"}},
    {"story26", B, {"へい、らっしゃい！"}},
    {"story27", H, {"あの～、表の貼り紙を", "見て来たんですけど……"}},
    {"story28", B, {"おう、そうかい！", "じゃ、さっそく仕事だ！"}},
    {"story29", H, {"ちょ、ちょっと待って！", "まだお仕事の中身を", "聞いてないよ～！"}},
    {"story30",
     B,
     {"おっと、いけねぇ。", "つい先走っちまった。", "なにせ生粋の都会っ子、", "気が短ぇのよ。"}},
    {"story31", N, {"……自分で言うことか。"}},
    {"story32", B, {"オレはこの店の主人だ。", "みんなは「親方」って", "呼んでるぜ。"}},
    {"story33", B, {"仕事は看板の通り、", "壁のペンキ塗りだが……"}},
    {"story34", B, {"ウチは「早くて正確」が", "自慢の店だ。", "手際よく頼むぜ。"}},
    {"story35", B, {"今日の仕事は五件。", "全部お前さんに任せる。", "早く、正確にな！"}},
    {"story36", B, {"早く正確な仕事ほど、", "報酬は弾むぜ。", "せいぜい気張りな！"}},
    {"story37", H, {"はい、がんばります！"}},
    {"clear1", H, {"なーんだ、楽勝だね！"}},
    {"clear2", H, {"うん、我ながらいい出来！"}},
    {"clear3", H, {"だんだん難しくなるなぁ。"}},
    {"clear4", H, {"自分でも信じられない！", "次でいよいよ最後だね。"}},
    {"gameover1", H, {"そ、そんなぁ～……。"}},
    {"gameover2",
     N,
     {"ＧＡＭＥ　ＯＶＥＲ", "あ～にんぐ：{score} Pts.", "", "まじかるこーど：　{code}"}},
    {"allclear",
     H,
     {"「お疲れさまでした！", "最終あ～にんぐは：{score}Pts.、", "まじかるこーどは{code}です。",
      "忘れないでね！」"}},
};

// The value is produced only for a line that asks for it: the end code is
// computed once per showing of a closing scene and never for the others.
template <class Value>
void fill(std::string& line, std::string_view marker, Value value) {
  const auto at = line.find(marker);
  if (at != std::string::npos) line.replace(at, marker.size(), value());
}

}  // namespace

const std::vector<Scene>& scenes() { return table; }

const Scene* find(std::string_view key) {
  for (const Scene& s : table)
    if (s.key == key) return &s;
  return nullptr;
}

std::string text(const Scene& scene) {
  std::string out;
  for (std::size_t i = 0; i < scene.lines.size(); ++i) {
    if (i > 0) out += '\r';
    std::string line(scene.lines[i]);
    fill(line, "{score}", [] { return std::to_string(Module1::score); });
    fill(line, "{code}", [] { return ps(); });
    out += line;
  }
  return out;
}

}  // namespace scene_script
