## Dialogschaltflächen
kuv_ok = OK
kuv_cancel = Abbrechen
kuv_yes = Ja
kuv_no = Nein
kuv_done = Fertig
kuv_save = Sichern
kuv_open = Öffnen
kuv_open_folder = Ordner auswählen
kuv_close = Schließen
kuv_delete = Löschen

## Standardmenüs und ihre Befehle
kuv_cut = Ausschneiden
kuv_copy = Kopieren
kuv_paste = Einfügen
kuv_select_all = Alles auswählen
kuv_undo = Widerrufen
kuv_redo = Wiederholen
kuv_about = Über
kuv_quit = Beenden
kuv_preferences = Einstellungen
kuv_minimize = Minimieren
kuv_fullscreen = Vollbildmodus
kuv_edit = Bearbeiten
kuv_about_app = Über {$app}
kuv_quit_app = {$app} beenden
kuv_window = Fenster
kuv_new_window = Neues Fenster
kuv_zoom = Zoomen
kuv_bring_all_front = Alle nach vorne bringen
kuv_settings_language = Sprache
kuv_settings_theme = Erscheinungsbild
kuv_theme_light = Hell
kuv_theme_dark = Dunkel
kuv_theme_system = System
kuv_toggle_sidebar = Seitenleiste ein- oder ausblenden
kuv_back = Zurück
kuv_file = Ablage
kuv_view = Darstellung
kuv_help = Hilfe
kuv_menu = Menü
kuv_search = Suchen
kuv_services = Dienste
kuv_hide = Ausblenden
kuv_hide_others = Andere ausblenden
kuv_show_all = Alle einblenden

## Farbauswahl, nur für Bildschirmleser
kuv_color = Farben
kuv_color_hue = Farbton
kuv_color_shade = Sättigung und Helligkeit
kuv_color_opacity = Deckkraft

## Kalender, nur für Bildschirmleser
kuv_calendar_previous_month = Vorheriger Monat
kuv_calendar_next_month = Nächster Monat
kuv_calendar_previous_year = Vorheriges Jahr
kuv_calendar_next_year = Nächstes Jahr

## Einstellungen und Info
kuv_settings = Einstellungen
kuv_check_for_updates = Nach Updates suchen …
kuv_settings_general = Allgemein
kuv_settings_updates = Updates
kuv_about_version = Version {$version}
kuv_about_build = Build {$build}
kuv_about_website = Website
kuv_about_source = Quellcode
kuv_about_privacy = Datenschutzerklärung
kuv_about_licenses = Lizenzen
kuv_about_acknowledgements = Danksagungen
kuv_settings_done = Fertig
