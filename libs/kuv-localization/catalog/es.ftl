## Botones de diálogo
kuv_ok = Aceptar
kuv_cancel = Cancelar
kuv_yes = Sí
kuv_no = No
kuv_done = Listo
kuv_save = Guardar
kuv_open = Abrir
kuv_open_folder = Elegir carpeta
kuv_close = Cerrar
kuv_delete = Eliminar

## Menús estándar y sus comandos
kuv_cut = Cortar
kuv_copy = Copiar
kuv_paste = Pegar
kuv_select_all = Seleccionar todo
kuv_undo = Deshacer
kuv_redo = Rehacer
kuv_about = Acerca de
kuv_quit = Salir
kuv_preferences = Preferencias
kuv_minimize = Minimizar
kuv_fullscreen = Pantalla completa
kuv_edit = Edición
kuv_about_app = Acerca de {$app}
kuv_quit_app = Salir de {$app}
kuv_window = Ventana
kuv_new_window = Nueva ventana
kuv_zoom = Zoom
kuv_bring_all_front = Traer todo al frente
kuv_settings_language = Idioma
kuv_settings_theme = Apariencia
kuv_theme_light = Claro
kuv_theme_dark = Oscuro
kuv_theme_system = Sistema
kuv_toggle_sidebar = Mostrar u ocultar la barra lateral
kuv_back = Atrás
kuv_file = Archivo
kuv_view = Ver
kuv_help = Ayuda
kuv_menu = Menú
kuv_search = Buscar
kuv_services = Servicios
kuv_hide = Ocultar
kuv_hide_others = Ocultar otros
kuv_show_all = Mostrar todo

## Selector de color, leído por los lectores de pantalla
kuv_color = Colores
kuv_color_hue = Tono
kuv_color_shade = Saturación y brillo
kuv_color_opacity = Opacidad

## Calendario, leído por los lectores de pantalla
kuv_calendar_previous_month = Mes anterior
kuv_calendar_next_month = Mes siguiente
kuv_calendar_previous_year = Año anterior
kuv_calendar_next_year = Año siguiente

## Ajustes y Acerca de
kuv_settings = Ajustes
kuv_check_for_updates = Buscar actualizaciones…
kuv_settings_general = General
kuv_settings_updates = Actualizaciones
kuv_about_version = Versión {$version}
kuv_about_build = Compilación {$build}
kuv_about_website = Sitio web
kuv_about_source = Código fuente
kuv_about_privacy = Política de privacidad
kuv_about_licenses = Licencias
kuv_about_acknowledgements = Agradecimientos
kuv_settings_done = Listo
