## Boutons des dialogues
kuv_ok = OK
kuv_cancel = Annuler
kuv_yes = Oui
kuv_no = Non
kuv_done = Terminé
kuv_save = Enregistrer
kuv_open = Ouvrir
kuv_open_folder = Choisir un dossier
kuv_close = Fermer
kuv_delete = Supprimer

## Menus standard et leurs commandes
kuv_cut = Couper
kuv_copy = Copier
kuv_paste = Coller
kuv_select_all = Tout sélectionner
kuv_undo = Annuler
kuv_redo = Rétablir
kuv_about = À propos
kuv_quit = Quitter
kuv_preferences = Préférences
kuv_minimize = Réduire
kuv_fullscreen = Passer en plein écran
kuv_edit = Édition
kuv_about_app = À propos de {$app}
kuv_quit_app = Quitter {$app}
kuv_window = Fenêtre
kuv_new_window = Nouvelle fenêtre
kuv_zoom = Agrandir
kuv_bring_all_front = Tout ramener au premier plan
kuv_settings_language = Langue
kuv_settings_theme = Apparence
kuv_theme_light = Clair
kuv_theme_dark = Sombre
kuv_theme_system = Système
kuv_toggle_sidebar = Afficher ou masquer la barre latérale
kuv_back = Retour
kuv_file = Fichier
kuv_view = Présentation
kuv_help = Aide
kuv_menu = Menu
kuv_search = Rechercher
kuv_services = Services
kuv_hide = Masquer
kuv_hide_others = Masquer les autres
kuv_show_all = Tout afficher

## Sélecteur de couleur, lu par les lecteurs d’écran
kuv_color = Couleurs
kuv_color_hue = Teinte
kuv_color_shade = Saturation et luminosité
kuv_color_opacity = Opacité

## Calendrier, lu par les lecteurs d’écran
kuv_calendar_previous_month = Mois précédent
kuv_calendar_next_month = Mois suivant
kuv_calendar_previous_year = Année précédente
kuv_calendar_next_year = Année suivante

## Réglages et À propos
kuv_settings = Réglages
kuv_check_for_updates = Rechercher des mises à jour…
kuv_settings_general = Général
kuv_settings_updates = Mises à jour
kuv_about_version = Version {$version}
kuv_about_build = Build {$build}
kuv_about_website = Site web
kuv_about_source = Code source
kuv_about_privacy = Politique de confidentialité
kuv_about_licenses = Licences
kuv_about_acknowledgements = Remerciements
kuv_settings_done = Terminé
