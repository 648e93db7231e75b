## ダイアログのボタン
kuv_ok = OK
kuv_cancel = キャンセル
kuv_yes = はい
kuv_no = いいえ
kuv_done = 完了
kuv_save = 保存
kuv_open = 開く
kuv_open_folder = フォルダを選択
kuv_close = 閉じる
kuv_delete = 削除

## 標準メニューとコマンド
kuv_cut = カット
kuv_copy = コピー
kuv_paste = ペースト
kuv_select_all = すべてを選択
kuv_undo = 取り消す
kuv_redo = やり直す
kuv_about = 情報
kuv_quit = 終了
kuv_preferences = 環境設定
kuv_minimize = しまう
kuv_fullscreen = フルスクリーンにする
kuv_edit = 編集
kuv_about_app = {$app}について
kuv_quit_app = {$app}を終了
kuv_window = ウインドウ
kuv_new_window = 新規ウインドウ
kuv_zoom = 拡大/縮小
kuv_bring_all_front = すべてを手前に移動
kuv_settings_language = 言語
kuv_settings_theme = 外観
kuv_theme_light = ライト
kuv_theme_dark = ダーク
kuv_theme_system = システム
kuv_toggle_sidebar = サイドバーの表示/非表示
kuv_back = 戻る
kuv_file = ファイル
kuv_view = 表示
kuv_help = ヘルプ
kuv_menu = メニュー
kuv_search = 検索
kuv_services = サービス
kuv_hide = 隠す
kuv_hide_others = ほかを隠す
kuv_show_all = すべてを表示

## カラーピッカー（スクリーンリーダー用）
kuv_color = カラー
kuv_color_hue = 色相
kuv_color_shade = 彩度と明るさ
kuv_color_opacity = 不透明度

## カレンダー（スクリーンリーダー用）
kuv_calendar_previous_month = 前の月
kuv_calendar_next_month = 次の月
kuv_calendar_previous_year = 前の年
kuv_calendar_next_year = 次の年

## 設定と情報
kuv_settings = 設定
kuv_check_for_updates = アップデートを確認…
kuv_settings_general = 一般
kuv_settings_updates = アップデート
kuv_about_version = バージョン {$version}
kuv_about_build = ビルド {$build}
kuv_about_website = Webサイト
kuv_about_source = ソースコード
kuv_about_privacy = プライバシーポリシー
kuv_about_licenses = ライセンス
kuv_about_acknowledgements = 謝辞
kuv_settings_done = 完了
